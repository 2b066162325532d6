#include "window/design_actions.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "window/design_file.h"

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

DesignActions::DesignActions(QWidget& window, QWidget& preview, Handlers handlers)
    : QObject(&window)
    , m_window(window)
    , m_preview(preview)
    , m_handlers(std::move(handlers))
{
    using Dialog = Desktop::FileDialog;
    // The desktop's Save As keys, and Ctrl+Shift+S also where the desktop names none (as the
    // generic X11 key scheme does).
    QList<QKeySequence> saveAsKeys = QKeySequence::keyBindings(QKeySequence::SaveAs);
    if (const QKeySequence ctrlShiftS(Qt::CTRL | Qt::SHIFT | Qt::Key_S); !saveAsKeys.contains(ctrlShiftS))
        saveAsKeys.prepend(ctrlShiftS);
    QAction* open = addAction("openDesign", QStringLiteral("Open design..."),
                              QKeySequence::keyBindings(QKeySequence::Open), Dialog::OpenDesign);
    QAction* saveDesign = addAction("saveDesign", QStringLiteral("Save design as..."), saveAsKeys, Dialog::SaveDesign);
    QAction* savePreview = addAction("savePreview", QStringLiteral("Save preview as PNG..."), {}, Dialog::SavePreview);

    m_menu = new QMenu(&m_window);
    m_menu->setObjectName(QStringLiteral("previewMenu"));
    m_menu->addAction(open);
    m_menu->addAction(saveDesign);
    m_menu->addSeparator();
    m_menu->addAction(savePreview);
    connect(m_menu, &QMenu::aboutToShow, this, [this, open, saveDesign, savePreview] {
        for (auto* a : {open, saveDesign, savePreview})
            a->setEnabled(!m_handlers.isRefused());
    });
    m_preview.setContextMenuPolicy(Qt::CustomContextMenu);
    // popup(), not exec(): a menu opened while a preview plays must not hold the playback.
    connect(&m_preview, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { m_menu->popup(m_preview.mapToGlobal(position)); });

    // A design dropped anywhere on the window opens, also over a text field, which would
    // otherwise take the file's name as typed text.
    m_window.setAcceptDrops(true);
    m_window.installEventFilter(this);
    for (auto* edit : m_window.findChildren<QLineEdit*>())
        edit->installEventFilter(this);
}

QAction* DesignActions::addAction(const char* name, const QString& text, const QList<QKeySequence>& keys,
                                  Desktop::FileDialog dialog)
{
    auto* action = new QAction(text, &m_window);
    action->setObjectName(QLatin1StringView(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    connect(action, &QAction::triggered, this, [this, dialog] {
        if (!m_handlers.isRefused())
            m_handlers.dialog(dialog);
    });
    m_window.addAction(action);
    return action;
}

bool DesignActions::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (dragEvent(event))
            return true;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool DesignActions::dragEvent(QEvent* event)
{
    auto* drop = static_cast<QDropEvent*>(event);
    const QString path = draggedDesign(drop->mimeData());
    if (path.isEmpty())
        return false;
    if (m_handlers.isRefused()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop) {
        // Opened once the drop is over: a refusal's message must not run inside the drag.
        QMetaObject::invokeMethod(this, [this, path] { m_handlers.openDropped(path); }, Qt::QueuedConnection);
    }
    return true;
}

} // namespace orvanta::window
