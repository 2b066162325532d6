#include "window/laser_dialog.h"

#include <chrono>
#include <string>
#include <vector>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "document/laser_output.h"
#include "export/idn_output.h"

namespace orvanta::window {

namespace {

// How long a scan waits for answers.
constexpr std::chrono::milliseconds kScanTime{800};

} // namespace

LaserDialog::LaserDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("laserDialog"));
    setWindowTitle(tr("Laser output"));
    m_servers = new QListWidget(this);
    m_servers->setObjectName(QStringLiteral("serverList"));
    m_rescan = new QPushButton(tr("&Rescan"), this);
    m_rescan->setObjectName(QStringLiteral("rescanButton"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("laserAddress"));
    m_address->setPlaceholderText(QStringLiteral("host or host:port"));
    m_rate = new QSpinBox(this);
    m_rate->setObjectName(QStringLiteral("scanRate"));
    m_rate->setRange(document::kLaserMinPointsPerSecond, document::kLaserMaxPointsPerSecond);
    m_rate->setSingleStep(1000);
    m_rate->setValue(document::kLaserDefaultPointsPerSecond);
    m_rate->setSuffix(QStringLiteral(" points per second"));
    m_rate->setGroupSeparatorShown(true);
    m_start = new QPushButton(tr("&Start output"), this);
    m_start->setObjectName(QStringLiteral("startOutputButton"));
    m_stop = new QPushButton(tr("S&top output"), this);
    m_stop->setObjectName(QStringLiteral("stopOutputButton"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("laserStatus"));

    auto* list = new QHBoxLayout;
    list->addWidget(m_servers, 1);
    list->addWidget(m_rescan, 0, Qt::AlignTop);
    auto* form = new QFormLayout;
    form->addRow(tr("Servers found:"), list);
    form->addRow(tr("&Address:"), m_address);
    form->addRow(tr("Scan &rate:"), m_rate);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(m_start, QDialogButtonBox::ActionRole);
    buttons->addButton(m_stop, QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    connect(m_rescan, &QPushButton::clicked, this, &LaserDialog::rescan);
    connect(m_servers, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item)
            m_address->setText(item->data(Qt::UserRole).toString());
    });
    connect(m_servers, &QListWidget::itemDoubleClicked, this, &LaserDialog::requestStart);
    connect(m_start, &QPushButton::clicked, this, &LaserDialog::requestStart);
    connect(m_stop, &QPushButton::clicked, this, &LaserDialog::stopRequested);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    showRunning(false);
}

LaserDialog::~LaserDialog()
{
    if (m_scan.joinable())
        m_scan.join();
}

void LaserDialog::showRunning(bool running)
{
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    m_status->setText(running ? tr("Laser output: on") : tr("Laser output: off"));
}

void LaserDialog::rescan()
{
    if (m_scan.joinable())
        return; // one scan at a time
    m_rescan->setEnabled(false);
    m_servers->clear();
    m_servers->addItem(tr("Looking for IDN servers..."));
    m_servers->item(0)->setFlags(Qt::NoItemFlags);
    // The scan blocks while it waits for answers: it runs on a thread of its own and hands the
    // servers found to the dialog's thread. The dialog waits for it before it goes.
    m_scan = std::thread([this, targets = m_targets] {
        std::vector<sequence::IdnServer> servers;
        QString problem;
        try {
            servers = targets ? sequence::scanIdnServers(kScanTime, *targets) : sequence::scanIdnServers(kScanTime);
        } catch (const std::exception& e) {
            problem = QString::fromStdString(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, servers, problem] {
                if (m_scan.joinable())
                    m_scan.join();
                m_rescan->setEnabled(true);
                m_servers->clear();
                for (const auto& server : servers) {
                    const QString address = QStringLiteral("%1:%2").arg(QString::fromStdString(server.address)).arg(server.port);
                    auto* item = new QListWidgetItem(
                        QStringLiteral("%1 (%2)").arg(QString::fromStdString(server.name), address), m_servers);
                    item->setData(Qt::UserRole, address);
                }
                if (servers.empty()) {
                    m_servers->addItem(problem.isEmpty() ? tr("No IDN server answered.")
                                                         : tr("The scan failed: %1").arg(problem));
                    m_servers->item(0)->setFlags(Qt::NoItemFlags);
                }
            },
            Qt::QueuedConnection);
    });
}

void LaserDialog::requestStart()
{
    const std::optional<document::LaserAddress> address = document::parseLaserAddress(m_address->text());
    if (!address) {
        m_status->setText(tr("Type a host name or an address, with \":port\" for another port than 7255."));
        m_address->setFocus();
        return;
    }
    emit startRequested(*address, m_rate->value());
}

void LaserDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape stops the output at once here as in the window; the dialog stays open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit stopRequested();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LaserDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!m_scanned) {
        m_scanned = true;
        rescan();
    }
}

} // namespace orvanta::window
