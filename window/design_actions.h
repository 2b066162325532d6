#pragma once

#include <functional>

#include <QObject>
#include <QString>

#include "window/desktop.h"

class QAction;
class QMenu;
class QWidget;

namespace orvanta::window {

// How the window reaches its files besides the ILDA save: the preview's context menu, Ctrl+O and
// Ctrl+Shift+S, and a design file dropped anywhere on the window. What each of them does is the
// window's: the actions only call the handlers, and a refused one is greyed out or ignored.
class DesignActions : public QObject {
    Q_OBJECT

public:
    struct Handlers {
        std::function<bool()> isRefused;                  // true while a preview plays or a file is saved
        std::function<void(Desktop::FileDialog)> dialog; // a menu entry or shortcut: its dialog, then its file
        std::function<void(const QString&)> openDropped;  // a design file dropped on the window
    };
    DesignActions(QWidget& window, QWidget& preview, Handlers handlers);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* addAction(const char* name, const QString& text, const QList<QKeySequence>& keys,
                       Desktop::FileDialog dialog);
    bool dragEvent(QEvent* event);

    QWidget& m_window;
    QWidget& m_preview;
    Handlers m_handlers;
    QMenu* m_menu = nullptr;
};

} // namespace orvanta::window
