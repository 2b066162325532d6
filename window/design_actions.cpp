#include "window/design_actions.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include "window/design_file.h"
#include "window/input_guards.h"
#include "window/platform.h"
#include "window/undo.h"
#include "window/vortel_form.h"

namespace orvanta::window {

namespace {

// The one design file a drag carries, or an empty text when it carries anything else.
QString draggedDesign(const QMimeData* data)
{
    if (!data || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl url = data->urls().constFirst();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    if (QFileInfo(path).suffix().compare(QLatin1StringView(kDesignSuffix), Qt::CaseInsensitive) != 0)
        return {};
    return path;
}

} // namespace

DesignActions::DesignActions(VortelForm& form, sequence::Host& host)
    : QObject(&form)
    , m_form(form)
    , m_host(host)
{
    auto action = [this](const char* name, const QString& text, const QList<QKeySequence>& keys,
                         void (DesignActions::*slot)()) {
        auto* a = new QAction(text, &m_form);
        a->setObjectName(QLatin1StringView(name));
        a->setShortcuts(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, slot);
        m_form.addAction(a);
        return a;
    };
    // The desktop's Save As keys, and Ctrl+Shift+S also where the desktop names none (as the
    // generic X11 key scheme does).
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    if (const QKeySequence ctrlShiftS(Qt::CTRL | Qt::SHIFT | Qt::Key_S); !saveAsKeys.contains(ctrlShiftS))
        saveAsKeys.prepend(ctrlShiftS);
    m_open = action("openDesign", QStringLiteral("Open design..."), QKeySequence::keyBindings(QKeySequence::Open),
                    &DesignActions::openDesignDialog);
    m_saveDesign = action("saveDesign", QStringLiteral("Save design as..."), saveAsKeys, &DesignActions::saveDesignDialog);
    m_savePreview = action("savePreview", QStringLiteral("Save preview as PNG..."), {},
                           &DesignActions::savePreviewDialog);

    m_menu = new QMenu(&m_form);
    m_menu->setObjectName(QStringLiteral("previewMenu"));
    m_menu->addAction(m_open);
    m_menu->addAction(m_saveDesign);
    m_menu->addSeparator();
    m_menu->addAction(m_savePreview);
    connect(m_menu, &QMenu::aboutToShow, this, [this] {
        for (auto* a : {m_open, m_saveDesign, m_savePreview})
            a->setEnabled(!isRefused());
    });
    m_form.picPreview->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_form.picPreview, &QWidget::customContextMenuRequested, this, &DesignActions::showContextMenu);

    // A design dropped anywhere on the window opens, also over a text field, which would
    // otherwise take the file's name as typed text.
    m_form.setAcceptDrops(true);
    m_form.installEventFilter(this);
    for (auto* edit : m_form.findChildren<QLineEdit*>())
        edit->installEventFilter(this);
}

DesignActions::~DesignActions() = default;

bool DesignActions::isRefused() const
{
    return m_form.isBusy();
}

void DesignActions::showContextMenu(const QPoint& position)
{
    // popup(), not exec(): a menu opened while a preview plays must not hold the frame loop.
    m_menu->popup(m_form.picPreview->mapToGlobal(position));
}

bool DesignActions::openDesign(const QString& path)
{
    if (isRefused())
        return false;
    const DesignRead read = readDesignFile(path);
    if (!read.design) {
        showFailure(read.problem);
        return false;
    }
    // Opening is one step of the history: undo brings back the window as it was before.
    const DesignChange change(m_form);
    m_form.applyDesign(*read.design);
    // An opened design is no preset: the preset list shows its start text again.
    m_form.Combo3->setCurrentIndex(-1);
    m_form.Combo3->setEditText(choiceText(m_form.Combo3));
    return true;
}

bool DesignActions::saveDesign(const QString& path)
{
    if (isRefused())
        return false;
    const QString problem = writeDesignFile(path, m_form.design());
    if (!problem.isEmpty()) {
        showFailure(problem);
        return false;
    }
    return true;
}

bool DesignActions::savePreview(const QString& path)
{
    if (isRefused())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    SaveFileOutput file(path);
    if (!m_form.picPreview->image().save(&buffer, "PNG")) {
        showFailure(QStringLiteral("Could not save the picture \"%1\": it could not be "
                                                           "made into a PNG image.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    if (file.open() && file.write(reinterpret_cast<const std::uint8_t*>(png.constData()), std::size_t(png.size()))
        && file.commit())
        return true;
    showFailure(QStringLiteral("Could not save the picture \"%1\": %2.")
                                            .arg(QDir::toNativeSeparators(path), QString::fromStdString(file.errorString())));
    return false;
}

void DesignActions::showFailure(const QString& text)
{
    m_host.showFileFailure(text.toStdString());
}

std::optional<QString> DesignActions::askPath(sequence::Host::FileDialog dialog)
{
    m_inDialog = true;
    const auto chosen = m_host.askFilePath(dialog);
    const auto path = chosen ? std::optional<QString>(QString::fromStdString(*chosen)) : std::nullopt;
    m_inDialog = false;
    // A close asked for while the dialog was open makes it a cancel, and the window closes now.
    if (m_closeRequested) {
        m_closeRequested = false;
        m_form.close();
        return std::nullopt;
    }
    return path;
}

void DesignActions::openDesignDialog()
{
    if (isRefused())
        return;
    if (const auto path = askPath(sequence::Host::FileDialog::OpenDesign))
        openDesign(*path);
}

void DesignActions::saveDesignDialog()
{
    if (isRefused())
        return;
    if (const auto path = askPath(sequence::Host::FileDialog::SaveDesign))
        saveDesign(*path);
}

void DesignActions::savePreviewDialog()
{
    if (isRefused())
        return;
    if (const auto path = askPath(sequence::Host::FileDialog::SavePreview))
        savePreview(*path);
}

bool DesignActions::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Close:
        // A close (a termination request, the session ending) while one of the file dialogs is
        // open ends the dialog as a cancel; the window closes once it has returned.
        if (watched != &m_form || !m_inDialog)
            break;
        m_closeRequested = true;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
        event->ignore();
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (draggedDesign(drag->mimeData()).isEmpty())
            break;
        if (isRefused())
            drag->ignore();
        else
            drag->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString path = draggedDesign(drop->mimeData());
        if (path.isEmpty())
            break;
        if (isRefused()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        // Opened once the drop is over: a refusal's message must not run inside the drag.
        QMetaObject::invokeMethod(this, [this, path] { openDesign(path); }, Qt::QueuedConnection);
        return true;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvanta::window
