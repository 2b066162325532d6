#pragma once

#include <QObject>
#include <QString>

#include "document/laser_output.h"
#include "export/output_file.h"
#include "export/projector_profile.h"

class QWidget;

namespace orvanta::document {
class Document;
}

namespace orvanta::window {

class LaserDialog;

// The live laser output as the window runs it: the output's controller, the dialog that starts,
// arms and fits it, and the projector profile kept in the config folder for the next start, with
// why the kept one could not be read. The output starts with the kept profile.
class LaserControl : public QObject {
    Q_OBJECT

public:
    // The dialog opens over `window`; the kept profile is written through `files`.
    LaserControl(document::Document& document, sequence::OutputFiles& files, QWidget* window);

    document::LaserOutput& output() { return *m_output; }
    // The folder the profile is kept in, where the profile file dialogs start.
    static QString keptProfileFolder();

    // Opens the dialog with the output's state, profile and content.
    void showDialog();
    // Starts the output of the frame on show, unarmed.
    void start(const document::LaserAddress& address, int pointsPerSecond);
    // Takes the projector profile of a file for the output; false, with *error naming the file
    // and the field, when it cannot be used: the output then keeps the profile it had.
    bool useProjectorFile(const QString& path, QString* error);
    void useProjectorProfile(const sequence::ProjectorProfile& profile);
    // Writes the profile in use to the config folder, for the next start, when it changed.
    void keepProfile();

signals:
    // The dialog's Load profile... and Save profile..., whose files the window asks for.
    void loadProfileRequested();
    void saveProfileRequested();

private:
    void loadKeptProfile();
    void connectDialog();

    document::Document& m_document;
    sequence::OutputFiles& m_files;
    QWidget* m_window;
    document::LaserOutput* m_output;
    LaserDialog* m_dialog = nullptr;
    sequence::ProjectorProfile m_keptProfile; // as the config folder keeps it
    QString m_problem;                        // why the profile last used could not be read
};

} // namespace orvanta::window
