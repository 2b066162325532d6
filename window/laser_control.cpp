#include "window/laser_control.h"

#include <optional>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QWidget>

#include "document/document.h"
#include "document/projector_file.h"
#include "window/laser_dialog.h"

namespace orvanta::window {

namespace {

// Where the profile last used is kept.
QString keptProfilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/orvanta/projector.json");
}

} // namespace

LaserControl::LaserControl(document::Document& document, sequence::OutputFiles& files, QWidget* window)
    : QObject(window)
    , m_document(document)
    , m_files(files)
    , m_window(window)
    , m_output(new document::LaserOutput(window))
{
    m_output->setFrame(m_document.frameOnShow());
    loadKeptProfile();
    connect(m_output, &document::LaserOutput::stateChanged, this, [this](document::LaserState state) {
        if (m_dialog)
            m_dialog->showState(state);
    });
}

QString LaserControl::keptProfileFolder()
{
    return QFileInfo(keptProfilePath()).path();
}

void LaserControl::loadKeptProfile()
{
    // The profile last used, if there is one; one that cannot be read leaves the default.
    if (QFileInfo::exists(keptProfilePath())) {
        QString error;
        if (const auto kept = document::readProjectorFile(keptProfilePath(), &error))
            m_output->setProfile(*kept);
        else
            m_problem = error;
    }
    m_keptProfile = m_output->profile();
}

void LaserControl::showDialog()
{
    if (!m_dialog) {
        m_dialog = new LaserDialog(m_window);
        m_dialog->showState(m_output->state());
        m_dialog->showProfile(m_output->profile());
        m_dialog->showContent(m_output->content());
        m_dialog->showMessage(m_problem);
        connectDialog();
    }
    m_dialog->show();
    m_dialog->raise();
    m_dialog->activateWindow();
}

void LaserControl::connectDialog()
{
    connect(m_dialog, &LaserDialog::startRequested, this, &LaserControl::start);
    connect(m_dialog, &LaserDialog::stopRequested, m_output, &document::LaserOutput::stop);
    connect(m_dialog, &LaserDialog::emergencyStopRequested, m_output, &document::LaserOutput::emergencyStop);
    connect(m_dialog, &LaserDialog::armRequested, m_output, &document::LaserOutput::arm);
    connect(m_dialog, &LaserDialog::disarmRequested, m_output, &document::LaserOutput::disarm);
    connect(m_dialog, &LaserDialog::contentChosen, m_output, &document::LaserOutput::setContent);
    connect(m_dialog, &LaserDialog::profileEdited, this, [this](const sequence::ProjectorProfile& profile) {
        // The controls keep their values in range; corners that no longer make a convex
        // quadrilateral are told, and the output goes on with the profile it had.
        const std::optional<QString> problem = m_output->setProfile(profile);
        m_dialog->showMessage(problem ? tr("The projector profile is not used: %1").arg(*problem) : QString());
    });
    connect(m_dialog, &LaserDialog::loadProfileRequested, this, &LaserControl::loadProfileRequested);
    connect(m_dialog, &LaserDialog::saveProfileRequested, this, &LaserControl::saveProfileRequested);
}

void LaserControl::start(const document::LaserAddress& address, int pointsPerSecond)
{
    // The frame the preview shows, whatever made it: an edit, a step, a stopped playback, an open.
    m_output->setFrame(m_document.frameOnShow());
    m_output->start(address, pointsPerSecond);
}

bool LaserControl::useProjectorFile(const QString& path, QString* error)
{
    const std::optional<sequence::ProjectorProfile> profile = document::readProjectorFile(path, error);
    if (!profile) {
        // The output keeps the profile it had.
        if (m_dialog && error)
            m_dialog->showMessage(*error);
        return false;
    }
    useProjectorProfile(*profile);
    return true;
}

void LaserControl::useProjectorProfile(const sequence::ProjectorProfile& profile)
{
    if (m_output->setProfile(profile))
        return; // a profile with a problem never reaches the output
    if (m_dialog) {
        m_dialog->showProfile(profile);
        m_dialog->showMessage({});
    }
}

void LaserControl::keepProfile()
{
    if (m_output->profile() == m_keptProfile)
        return;
    // A profile that cannot be kept does not keep the window open.
    QDir().mkpath(keptProfileFolder());
    if (document::writeProjectorFile(m_files, keptProfilePath(), m_output->profile()).isEmpty())
        m_keptProfile = m_output->profile();
}

} // namespace orvanta::window
