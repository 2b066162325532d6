/*
 * Turns the laser connection and the projector's fit into signals, and shows what LaserControl
 * hands back through the show methods. Pressing Arm, for one, only emits a signal; the buttons
 * change once a new state arrives in showState. Profile edits go out whole through reportProfile,
 * and m_showingProfile mutes that path while showProfile fills the same fields. Finding lasers
 * runs off the dialog's thread: rescan starts m_scan, whose being joinable marks a scan under way,
 * and a queued call brings the result back and joins the thread.
 */
#include "window/laser_dialog.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "document/laser_output.h"
#include "document/laser_scan.h"
#include "export/ether_dream_output.h"
#include "export/idn_output.h"
#include "export/laser_address.h"

namespace orvanta::window {

namespace {

// How long a scan waits for answers: Ether Dreams announce themselves once a second.
constexpr std::chrono::milliseconds kScanTime{1200};

// The longest colour shift the dialog offers, in points: more than the longest frame.
constexpr int kMaxColorShift = 100000;

// The name is copied into the object name, so it need not outlive the call: addCornerRows passes
// the characters of a string that lives for one turn of its loop.
QDoubleSpinBox* numberBox(QWidget* parent, const char* name, double min, double max, double step, int decimals,
                          const QString& accessibleName)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1StringView(name));
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setAccessibleName(accessibleName);
    return box;
}

// A row's caption in the grid's first column, naming the field it is for.
void addCaption(QGridLayout* grid, int row, const QString& text, QWidget* buddy)
{
    // The grid must already be installed on its box, or parentWidget() gives the label no parent.
    // The buddy is what the letter after & in the text moves the focus to.
    auto* label = new QLabel(text, grid->parentWidget());
    label->setBuddy(buddy);
    grid->addWidget(label, row, 0);
}

} // namespace

// Off leaves the switch for the last return, so the function has a text for a value outside the
// enumeration as well. The texts are translated in LaserDialog's context, though this is a free
// function.
QString laserStateText(document::LaserState state)
{
    switch (state) {
    case document::LaserState::On:
        return LaserDialog::tr("Laser output: on, not armed");
    case document::LaserState::Armed:
        return LaserDialog::tr("Laser output: armed");
    case document::LaserState::Off:
        break;
    }
    return LaserDialog::tr("Laser output: off");
}

// The order matters: the widgets must exist before they are laid out and connected, and showState
// comes last because it enables and disables the buttons made here. Close hides the dialog instead
// of destroying it, so the lasers found and the typed address are still there when it is shown
// again.
LaserDialog::LaserDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("laserDialog"));
    setWindowTitle(tr("Laser output"));
    createConnectionWidgets();
    QDialogButtonBox* buttons = layOutDialog();
    connectConnectionWidgets();
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    showState(document::LaserState::Off);
}

void LaserDialog::createConnectionWidgets()
{
    m_servers = new QListWidget(this);
    m_servers->setObjectName(QStringLiteral("serverList"));
    m_servers->setAccessibleName(tr("Lasers found"));
    // Room for a name, the kind and an address on one line.
    m_servers->setMinimumWidth(m_servers->fontMetrics().averageCharWidth() * 44);
    m_rescan = new QPushButton(tr("Resca&n"), this);
    m_rescan->setObjectName(QStringLiteral("rescanButton"));
    m_address = new QLineEdit(this);
    m_address->setObjectName(QStringLiteral("laserAddress"));
    m_address->setPlaceholderText(tr("host or host:port"));
    m_address->setToolTip(tr("An IDN server: host or host:port. An Ether Dream: etherdream:host or etherdream:host:port."));
    m_rate = new QSpinBox(this);
    m_rate->setObjectName(QStringLiteral("scanRate"));
    m_rate->setRange(document::kLaserMinPointsPerSecond, document::kLaserMaxPointsPerSecond);
    m_rate->setSingleStep(1000);
    m_rate->setValue(document::kLaserDefaultPointsPerSecond);
    m_rate->setSuffix(tr(" points per second"));
    m_rate->setGroupSeparatorShown(true);
    m_content = new QComboBox(this);
    m_content->setObjectName(QStringLiteral("laserContent"));
    // Each entry carries its enumeration value as data; the signal and showContent go by that
    // data, so the entries can be reordered or translated freely.
    m_content->addItem(tr("Frames"), int(sequence::LaserContent::Frames));
    m_content->addItem(tr("Test pattern"), int(sequence::LaserContent::TestPattern));
    m_arm = new QPushButton(tr("&Arm"), this);
    m_arm->setObjectName(QStringLiteral("armButton"));
    m_disarm = new QPushButton(tr("D&isarm"), this);
    m_disarm->setObjectName(QStringLiteral("disarmButton"));
    m_start = new QPushButton(tr("&Start output"), this);
    m_start->setObjectName(QStringLiteral("startOutputButton"));
    m_stop = new QPushButton(tr("S&top output"), this);
    m_stop->setObjectName(QStringLiteral("stopOutputButton"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("laserStatus"));
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("laserMessage"));
    m_message->setWordWrap(true);
}

// Also builds the profile box, so the profile fields exist from here on. The button box is
// returned because the constructor connects its rejected signal.
QDialogButtonBox* LaserDialog::layOutDialog()
{
    auto* list = new QHBoxLayout;
    list->addWidget(m_servers, 1);
    list->addWidget(m_rescan, 0, Qt::AlignTop);
    auto* form = new QFormLayout;
    auto* found = new QLabel(tr("Lasers found:"), this);
    found->setBuddy(m_servers);
    form->addRow(found, list);
    form->addRow(tr("A&ddress:"), m_address);
    form->addRow(tr("Scan &rate:"), m_rate);
    form->addRow(tr("Sho&w:"), m_content);
    auto* arming = new QHBoxLayout;
    arming->addWidget(m_arm);
    arming->addWidget(m_disarm);
    arming->addStretch(1);
    form->addRow(QString(), arming);
    auto* buttons = new QDialogButtonBox(this);
    // A button with ActionRole triggers neither accepted nor rejected, so starting or stopping the
    // output leaves the dialog open; Close alone has the reject role.
    buttons->addButton(m_start, QDialogButtonBox::ActionRole);
    buttons->addButton(m_stop, QDialogButtonBox::ActionRole);
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    auto* connection = new QVBoxLayout;
    connection->addLayout(form);
    connection->addWidget(m_status);
    connection->addWidget(m_message);
    connection->addStretch(1);
    auto* columns = new QHBoxLayout;
    columns->addLayout(connection, 1);
    columns->addWidget(createProfileBox());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    return buttons;
}

void LaserDialog::connectConnectionWidgets()
{
    connect(m_rescan, &QPushButton::clicked, this, &LaserDialog::rescan);
    // The item is null when the list loses its current row, as when it is cleared. The rows that
    // only carry a notice have no address under Qt::UserRole. In both cases the address field
    // keeps its text.
    connect(m_servers, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
        if (item && item->data(Qt::UserRole).isValid())
            m_address->setText(item->data(Qt::UserRole).toString());
    });
    connect(m_servers, &QListWidget::itemDoubleClicked, this, &LaserDialog::requestStart);
    connect(m_start, &QPushButton::clicked, this, &LaserDialog::requestStart);
    connect(m_stop, &QPushButton::clicked, this, &LaserDialog::stopRequested);
    connect(m_arm, &QPushButton::clicked, this, &LaserDialog::armRequested);
    connect(m_disarm, &QPushButton::clicked, this, &LaserDialog::disarmRequested);
    // activated comes only from a choice by the user, not from setCurrentIndex, so showContent
    // does not send the content back as a new choice.
    connect(m_content, &QComboBox::activated, this, [this](int index) {
        emit contentChosen(sequence::LaserContent(m_content->itemData(index).toInt()));
    });
}

QWidget* LaserDialog::createProfileBox()
{
    auto* box = new QGroupBox(tr("Projector profile"), this);
    box->setObjectName(QStringLiteral("projectorProfile"));
    auto* grid = new QGridLayout(box);
    // Each of the add functions takes the row by reference and leaves it at the next free one, so
    // the order of the calls is the order on screen.
    int row = 0;
    addGeometryRows(grid, row);
    addCornerRows(grid, row);
    addLightRows(grid, row);
    addProfileFileRow(grid, row);
    connectProfileWidgets();
    // The fields are already connected here, but showProfile mutes their reports, so filling in
    // the default profile emits no profileEdited.
    showProfile({});
    return box;
}

void LaserDialog::addGeometryRows(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    // The row is captured by reference, so a caption lands on the row current at the time of the
    // call. It must be called before the row++ that goes with the last widget of that row.
    const auto caption = [&](const QString& text, QWidget* buddy) { addCaption(grid, row, text, buddy); };
    m_flip[0] = new QCheckBox(tr("Flip &X"), box);
    m_flip[0]->setObjectName(QStringLiteral("flipX"));
    m_flip[1] = new QCheckBox(tr("Flip &Y"), box);
    m_flip[1]->setObjectName(QStringLiteral("flipY"));
    grid->addWidget(m_flip[0], row, 1);
    grid->addWidget(m_flip[1], row++, 2);

    m_size[0] = numberBox(box, "sizeX", 0.0, 1.0, 0.05, 4, tr("Size, x"));
    m_size[1] = numberBox(box, "sizeY", 0.0, 1.0, 0.05, 4, tr("Size, y"));
    caption(tr("Si&ze:"), m_size[0]);
    grid->addWidget(m_size[0], row, 1);
    grid->addWidget(m_size[1], row++, 2);

    // The range spans ten full turns each way, so an angle beyond 360 degrees is shown as it
    // stands instead of being cut to one turn.
    m_rotation = numberBox(box, "rotation", -3600.0, 3600.0, 1.0, 2, tr("Rotation"));
    m_rotation->setSuffix(QStringLiteral("°"));
    caption(tr("R&otation:"), m_rotation);
    grid->addWidget(m_rotation, row++, 1);

    m_offset[0] = numberBox(box, "offsetX", -1.0, 1.0, 0.01, 4, tr("Offset, x"));
    m_offset[1] = numberBox(box, "offsetY", -1.0, 1.0, 0.01, 4, tr("Offset, y"));
    caption(tr("Offs&et:"), m_offset[0]);
    grid->addWidget(m_offset[0], row, 1);
    grid->addWidget(m_offset[1], row++, 2);
}

void LaserDialog::addCornerRows(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    const auto caption = [&](const QString& text, QWidget* buddy) { addCaption(grid, row, text, buddy); };
    // The corners in the profile's order: (−1, −1), (1, −1), (1, 1), (−1, 1).
    const QString cornerNames[] = {tr("Bottom left"), tr("Bottom right"), tr("Top right"), tr("Top left")};
    // Object names stay the same in every language, so they are kept apart from the translated
    // corner names above. Both arrays must follow the same corner order.
    static constexpr const char* kCornerNames[] = {"bottomLeft", "bottomRight", "topRight", "topLeft"};
    for (int c = 0; c < 4; ++c) {
        for (int axis = 0; axis < 2; ++axis) {
            const std::string name = std::string(kCornerNames[c]) + (axis == 0 ? "X" : "Y");
            // x and y of a corner lie side by side: corner 2 with axis 1 goes to index 5 and is
            // named topRightY. showProfile and reportProfile rely on this layout.
            m_corners[std::size_t(2 * c + axis)] = numberBox(
                box, name.c_str(), -1.0, 1.0, 0.01, 4,
                (axis == 0 ? tr("%1 corner, x") : tr("%1 corner, y")).arg(cornerNames[c]));
        }
        // One caption serves the four rows; its shortcut leads to the x of the bottom left corner.
        if (c == 0)
            caption(tr("&Corners:"), m_corners[0]);
        grid->addWidget(m_corners[std::size_t(2 * c)], row, 1);
        grid->addWidget(m_corners[std::size_t(2 * c + 1)], row, 2);
        grid->addWidget(new QLabel(cornerNames[c], box), row++, 3);
    }
}

void LaserDialog::addLightRows(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    const auto caption = [&](const QString& text, QWidget* buddy) { addCaption(grid, row, text, buddy); };
    m_horizon = numberBox(box, "horizon", -1.0, 1.0, 0.01, 4, tr("Horizon"));
    caption(tr("&Horizon:"), m_horizon);
    grid->addWidget(m_horizon, row++, 1);

    m_brightness[0] = numberBox(box, "brightnessRed", 0.0, 1.0, 0.05, 4, tr("Brightness, red"));
    m_brightness[1] = numberBox(box, "brightnessGreen", 0.0, 1.0, 0.05, 4, tr("Brightness, green"));
    m_brightness[2] = numberBox(box, "brightnessBlue", 0.0, 1.0, 0.05, 4, tr("Brightness, blue"));
    caption(tr("&Brightness:"), m_brightness[0]);
    grid->addWidget(m_brightness[0], row, 1);
    grid->addWidget(m_brightness[1], row, 2);
    grid->addWidget(m_brightness[2], row++, 3);

    m_colorShift = new QSpinBox(box);
    m_colorShift->setObjectName(QStringLiteral("colorShift"));
    m_colorShift->setRange(0, kMaxColorShift);
    m_colorShift->setSuffix(tr(" points"));
    m_colorShift->setAccessibleName(tr("Color shift"));
    caption(tr("Color shi&ft:"), m_colorShift);
    grid->addWidget(m_colorShift, row++, 1);
}

void LaserDialog::addProfileFileRow(QGridLayout* grid, int& row)
{
    QWidget* box = grid->parentWidget();
    auto* load = new QPushButton(tr("&Load profile..."), box);
    load->setObjectName(QStringLiteral("loadProfileButton"));
    auto* save = new QPushButton(tr("Sa&ve profile..."), box);
    save->setObjectName(QStringLiteral("saveProfileButton"));
    grid->addWidget(load, row, 1);
    grid->addWidget(save, row++, 2);
    connect(load, &QPushButton::clicked, this, &LaserDialog::loadProfileRequested);
    connect(save, &QPushButton::clicked, this, &LaserDialog::saveProfileRequested);
}

// Any single change reports the whole profile. By default a spin box signals while a number is
// being typed, so entering 0.25 can report 0.2 on the way.
void LaserDialog::connectProfileWidgets()
{
    for (QCheckBox* flip : m_flip)
        connect(flip, &QCheckBox::toggled, this, &LaserDialog::reportProfile);
    for (QDoubleSpinBox* number : {m_size[0], m_size[1], m_rotation, m_offset[0], m_offset[1], m_horizon,
                                   m_brightness[0], m_brightness[1], m_brightness[2]})
        connect(number, &QDoubleSpinBox::valueChanged, this, &LaserDialog::reportProfile);
    for (QDoubleSpinBox* number : m_corners)
        connect(number, &QDoubleSpinBox::valueChanged, this, &LaserDialog::reportProfile);
    connect(m_colorShift, &QSpinBox::valueChanged, this, &LaserDialog::reportProfile);
}

// The scan thread uses this dialog to post its result, and destroying a std::thread that is still
// joinable ends the program. The join may block until the scan is over. A result posted but not
// yet delivered is dropped along with the dialog.
LaserDialog::~LaserDialog()
{
    if (m_scan.joinable())
        m_scan.join();
}

// Off allows only Start; On allows Stop and Arm; Armed allows Stop and Disarm. This is the one
// place that sets these four buttons, so they follow the reported state and not the clicks.
void LaserDialog::showState(document::LaserState state)
{
    const bool running = state != document::LaserState::Off;
    m_start->setEnabled(!running);
    m_stop->setEnabled(running);
    m_arm->setEnabled(state == document::LaserState::On);
    m_disarm->setEnabled(state == document::LaserState::Armed);
    m_status->setText(laserStateText(state));
}

void LaserDialog::showProfile(const sequence::ProjectorProfile& profile)
{
    // Each setter below may signal a change. Without the flag, the first flip to change would
    // report a profile made of the new flip and the old size, offset and corners. The fields also
    // round to their decimals and clamp to their ranges, and the flag keeps such altered values
    // from going out as an edit.
    m_showingProfile = true;
    for (std::size_t i = 0; i < 2; ++i) {
        m_flip[i]->setChecked(profile.flip[i]);
        m_size[i]->setValue(profile.size[i]);
        m_offset[i]->setValue(profile.offset[i]);
    }
    m_rotation->setValue(profile.rotation);
    for (std::size_t c = 0; c < 4; ++c) {
        m_corners[2 * c]->setValue(profile.corners[c].x);
        m_corners[2 * c + 1]->setValue(profile.corners[c].y);
    }
    m_horizon->setValue(profile.horizon);
    for (std::size_t i = 0; i < 3; ++i)
        m_brightness[i]->setValue(profile.brightness[i]);
    // The limit is applied in 64 bits before the cast to int: a shift of 5000000000 shows as
    // 100000 instead of being cast to some other number.
    m_colorShift->setValue(int(std::min<std::int64_t>(profile.colorShift, kMaxColorShift)));
    m_showingProfile = false;
}

void LaserDialog::showContent(sequence::LaserContent content)
{
    // findData gives -1 for a content not in the list, and the box then shows no choice.
    m_content->setCurrentIndex(m_content->findData(int(content)));
}

void LaserDialog::showMessage(const QString& text)
{
    m_message->setText(text);
}

// Reads the profile afresh from the fields, so the result holds what they show, already within
// their ranges. Whether the corners make a usable shape is not checked here; LaserControl answers
// with a message when the output refuses the profile.
void LaserDialog::reportProfile()
{
    if (m_showingProfile)
        return;
    sequence::ProjectorProfile profile;
    for (std::size_t i = 0; i < 2; ++i) {
        profile.flip[i] = m_flip[i]->isChecked();
        profile.size[i] = m_size[i]->value();
        profile.offset[i] = m_offset[i]->value();
    }
    profile.rotation = m_rotation->value();
    for (std::size_t c = 0; c < 4; ++c)
        profile.corners[c] = {m_corners[2 * c]->value(), m_corners[2 * c + 1]->value()};
    profile.horizon = m_horizon->value();
    for (std::size_t i = 0; i < 3; ++i)
        profile.brightness[i] = m_brightness[i]->value();
    profile.colorShift = m_colorShift->value();
    emit profileEdited(profile);
}

void LaserDialog::rescan()
{
    // The thread stays joinable after its work is done, until the queued call below joins it.
    // Assigning a new thread to m_scan before that would end the program.
    if (m_scan.joinable())
        return; // one scan at a time
    m_rescan->setEnabled(false);
    m_servers->clear();
    m_servers->addItem(tr("Looking for lasers..."));
    m_servers->item(0)->setFlags(Qt::NoItemFlags);
    // The scans block while they wait for answers: they run on a thread of their own, IDN's and
    // the Ether Dreams' at once, and hand the lasers found to the dialog's thread. The dialog
    // waits for them before it goes.
    m_scan = std::thread([this, places = document::LaserScanPlaces{m_targets, m_etherDreamPort}] {
        // The places were copied on the dialog's thread when this one was made, so the scan does
        // not read the dialog's members while it runs.
        const document::LaserScan scan = document::scanLasers(kScanTime, places);
        QStringList problems;
        for (const std::string& problem : scan.problems)
            problems << QString::fromStdString(problem);
        const std::vector<document::FoundLaser> found = scan.lasers;
        // Widgets may be touched only on the dialog's thread, so the result is posted there. The
        // call is queued and not waited for: the destructor may be blocked in join at that moment,
        // and waiting for it would lock both threads.
        QMetaObject::invokeMethod(
            this, [this, found, problems] {
                // The worker has nothing left to do after posting this call, so the join is short.
                // It also makes m_scan free for the next scan.
                if (m_scan.joinable())
                    m_scan.join();
                m_rescan->setEnabled(true);
                m_servers->clear();
                for (const document::FoundLaser& laser : found) {
                    const QString address = QString::fromStdString(laser.address);
                    const QString kind = laser.kind == sequence::LaserKind::EtherDream ? tr("Ether Dream") : tr("IDN");
                    // Passing the list as parent appends the row and hands its ownership to the
                    // list.
                    auto* item = new QListWidgetItem(
                        QStringLiteral("%1 (%2, %3)").arg(QString::fromStdString(laser.name), kind, address), m_servers);
                    item->setData(Qt::UserRole, address);
                }
                // Problems are shown only when no laser was found; if one kind of scan fails and
                // the other finds a laser, just the laser is listed.
                if (found.empty()) {
                    m_servers->addItem(problems.isEmpty() ? tr("No laser answered.")
                                                          : tr("The scan failed: %1").arg(problems.join(QStringLiteral("; "))));
                    m_servers->item(0)->setFlags(Qt::NoItemFlags);
                }
            },
            Qt::QueuedConnection);
    });
}

// Serves both the Start button and a double click on a laser, and goes by the address field alone.
// Text that cannot be parsed emits nothing; the hint stays until the next message or a valid
// start.
void LaserDialog::requestStart()
{
    const std::optional<document::LaserAddress> address = document::parseLaserAddress(m_address->text());
    if (!address) {
        m_message->setText(tr("Type a host name or an address, with \":port\" for another port, and "
                              "\"etherdream:\" before it for an Ether Dream."));
        m_address->setFocus();
        return;
    }
    m_message->clear();
    emit startRequested(*address, m_rate->value());
}

// QDialog would close on Escape, so a plain Escape is accepted here and not passed on. Other keys,
// and Escape with a modifier, get the usual dialog handling.
void LaserDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape stops the output at once here as in the window; the dialog stays open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        emit emergencyStopRequested();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void LaserDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Only the first show starts a scan by itself. Later ones keep the list as it was, and Rescan
    // refreshes it.
    if (!m_scanned) {
        m_scanned = true;
        rescan();
    }
}

} // namespace orvanta::window
