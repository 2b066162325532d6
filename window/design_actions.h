#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "export/host.h"

class QAction;
class QMenu;

namespace orvanta::window {

class VortelForm;

// What the window does with files besides the ILDA save: opening and saving designs and saving
// the preview as a picture. Reached from the preview's context menu, from Ctrl+O and
// Ctrl+Shift+S, by dropping a design file on the window and from the command line. All of it is
// refused while a preview plays or a file is saved.
class DesignActions : public QObject {
    Q_OBJECT

public:
    DesignActions(VortelForm& form, sequence::Host& host);
    ~DesignActions() override;

    // Opens the design file at path in the window, as one undo step; a file that cannot be opened
    // is refused with a message and leaves the window's design as it was. True when it opened.
    bool openDesign(const QString& path);
    // Writes the window's design to path atomically; a failure is told with a message.
    bool saveDesign(const QString& path);
    // Writes the preview image, 261 x 261 pixels, as a PNG file at path; a failure is told.
    bool savePreview(const QString& path);

    // The menu entries, with their dialogs.
    void openDesignDialog();
    void saveDesignDialog();
    void savePreviewDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isRefused() const;
    // One of the file dialogs; nothing when cancelled or when the window was closed meanwhile.
    std::optional<QString> askPath(sequence::Host::FileDialog dialog);
    // The failure box of a design or a picture.
    void showFailure(const QString& text);
    void showContextMenu(const QPoint& position);

    VortelForm& m_form;
    sequence::Host& m_host;
    QMenu* m_menu = nullptr;
    QAction* m_open = nullptr;
    QAction* m_saveDesign = nullptr;
    QAction* m_savePreview = nullptr;
    bool m_inDialog = false;
    bool m_closeRequested = false;
};

} // namespace orvanta::window
