#include "window/platform.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>

#include "export/atomic_file.h"
#include "document/design_file.h"
#include "document/system_path.h"

namespace orvanta::window {

using document::kDesignSuffix;
using document::pathFromSystem;
using document::systemPath;

namespace {

// The messages in the user's language.
struct PlatformText {
    Q_DECLARE_TR_FUNCTIONS(orvanta::window::DesktopPlatform)
};

// The file types the save dialog offers, format 0 first, in the user's language.
const std::pair<sequence::IldaFormat, const char*> kFileTypes[] = {
    {sequence::IldaFormat::Indexed,
     QT_TRANSLATE_NOOP("orvanta::window::DesktopPlatform", "ILDA file, indexed colour (format 0) (*.ild)")},
    {sequence::IldaFormat::TrueColor,
     QT_TRANSLATE_NOOP("orvanta::window::DesktopPlatform", "ILDA file, true colour (format 5) (*.ild)")},
};

QString fileType(const char* filter)
{
    return PlatformText::tr(filter);
}

// Starts a file dialog at a suggested folder, or at a folder with a file name filled in.
void startAt(QFileDialog& dialog, const std::string& suggested)
{
    if (suggested.empty())
        return;
    const QFileInfo start(QString::fromStdString(suggested));
    if (start.isDir()) {
        dialog.setDirectory(start.absoluteFilePath());
        return;
    }
    dialog.setDirectory(start.absolutePath());
    dialog.selectFile(start.fileName());
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The text with every quoted name and every unbroken run of characters wider than `width` cut
// in the middle, so that a long path keeps its start and its file name and the box fits the screen.
QString elideLongNames(const QString& text, const QFontMetrics& metrics, int width)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            out += text[i++];
            continue;
        }
        qsizetype end = i + 1;
        if (text[i] == u'"') {
            end = text.indexOf(u'"', i + 1);
            end = end < 0 ? text.size() : end + 1;
        } else {
            while (end < text.size() && !text[end].isSpace() && text[end] != u'"')
                ++end;
        }
        const QString run = text.mid(i, end - i);
        out += metrics.horizontalAdvance(run) > width ? metrics.elidedText(run, Qt::ElideMiddle, width) : run;
        i = end;
    }
    return out;
}

// Why a save's output failed, in the user's language.
QString failureText(const sequence::OutputFailure& failure)
{
    using Kind = sequence::OutputFailure::Kind;
    switch (failure.kind) {
    case Kind::NotARegularFile:
        return PlatformText::tr("it is not a regular file");
    case Kind::NotWritable:
        return PlatformText::tr("it is not writable");
    case Kind::NoTemporary:
        return PlatformText::tr("a temporary file could not be created in \"%1\" (%2)")
            .arg(pathFromSystem(QByteArray::fromStdString(failure.folder)), systemReason(failure.code));
    case Kind::FolderNotSynced:
        return (failure.replacedOlder
                    ? PlatformText::tr("the new file is written, but its folder could not be "
                                       "flushed to disk (%1), so after a power failure the "
                                       "older \"%2\" may come back in its place")
                    : PlatformText::tr("the new file is written, but its folder could not be "
                                       "flushed to disk (%1), so a power failure may still "
                                       "lose \"%2\""))
            .arg(systemReason(failure.code), pathFromSystem(QByteArray::fromStdString(failure.fileName)));
    case Kind::System:
        return systemReason(failure.code);
    default:
        return QString::fromStdString(sequence::describe(failure));
    }
}

// An atomic file whose failures read in the user's language.
class TranslatedOutput : public sequence::OutputFile {
public:
    explicit TranslatedOutput(std::unique_ptr<sequence::AtomicFile> file)
        : m_file(std::move(file))
    {
    }
    bool write(const std::uint8_t* data, std::size_t size) override { return m_file->write(data, size); }
    bool commit() override { return m_file->commit(); }
    std::string errorString() const override { return failureText(m_file->failure()).toStdString(); }

private:
    std::unique_ptr<sequence::AtomicFile> m_file;
};

// Icons and types for the file dialogs that go by the name alone. Qt's own read the start of any
// file whose name says nothing, on the window's thread as the folder is listed: a file that never
// gives its contents (/proc/kmsg, a file on a share that stopped answering) would then hold the
// dialog, and the window with it, for good.
class NameIconProvider : public QFileIconProvider {
public:
    NameIconProvider() { setOptions(DontUseCustomDirectoryIcons); }

    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return icon(Drive);
        if (info.isDir())
            return icon(Folder);
        if (!info.isFile())
            return icon(File);
        return QIcon::fromTheme(byName(info).iconName(), icon(File));
    }

    QString type(const QFileInfo& info) const override
    {
        // A folder, a drive or a special file is told by its kind, never by its contents.
        if (!info.isFile())
            return QFileIconProvider::type(info);
        const QMimeType mime = byName(info);
        return mime.comment().isEmpty() ? mime.name() : mime.comment();
    }

private:
    QMimeType byName(const QFileInfo& info) const
    {
        return m_mimeTypes.mimeTypeForFile(info.fileName(), QMimeDatabase::MatchExtension);
    }

    QMimeDatabase m_mimeTypes;
};

// Readies a file dialog of the program to list names without reading files; the icons outlive it.
void setUpFileDialog(QFileDialog& dialog, NameIconProvider& icons)
{
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    dialog.setIconProvider(&icons);
}

} // namespace

std::optional<SaveTarget> DesktopPlatform::askSavePath(sequence::IldaFormat format, const std::string& suggested)
{
    NameIconProvider icons;
    QFileDialog dialog(QApplication::activeWindow(), PlatformText::tr("Save ILDA file"));
    setUpFileDialog(dialog, icons);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& type : kFileTypes)
        filters << fileType(type.second);
    dialog.setNameFilters(filters);
    for (const auto& [type, filter] : kFileTypes)
        if (type == format)
            dialog.selectNameFilter(fileType(filter));
    // A name without a suffix gets ".ild".
    dialog.setDefaultSuffix(QStringLiteral("ild"));
    startAt(dialog, suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveTarget target{systemPath(dialog.selectedFiles().constFirst()).toStdString(), sequence::IldaFormat::Indexed};
    for (const auto& [type, filter] : kFileTypes)
        if (dialog.selectedNameFilter() == fileType(filter))
            target.format = type;
    return target;
}

void DesktopPlatform::showSaveFailure(const std::string& message)
{
    QWidget* parent = QApplication::activeWindow();
    const QString text = QString::fromStdString(message);
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(), QString(),
                    QMessageBox::Ok, parent);
    // A path is shown as it is spelled, never read as markup.
    box.setTextFormat(Qt::PlainText);
    const QScreen* screen = parent != nullptr && parent->screen() != nullptr ? parent->screen()
                                                                           : QGuiApplication::primaryScreen();
    const int width = std::min(480, (screen != nullptr ? screen->availableGeometry().width() : 800) / 2);
    const QString shown = elideLongNames(text, QFontMetrics(box.font()), width);
    box.setText(shown);
    // The whole of a shortened path stays at hand, to read and to copy.
    if (shown != text)
        box.setDetailedText(text);
    box.exec();
}

void DesktopPlatform::showAbout(const std::string& text)
{
    const QString shown = QString::fromStdString(text);
    QMessageBox box(QMessageBox::NoIcon, PlatformText::tr("About Orvanta"), shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    // The box shows the lines as they are joined, by CR LF; a screen reader gets plain line breaks.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setAccessibleName(QString(shown).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    box.exec();
}

Desktop::UnsavedChanges DesktopPlatform::askUnsavedChanges(const std::string& designName)
{
    // The standard buttons take the order and the wording of the desktop in use: Save, Discard
    // and Cancel under KDE, Close without Saving, Cancel and Save under GNOME.
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    PlatformText::tr("Save the changes to the design \u201c%1\u201d?")
                        .arg(QString::fromStdString(designName)),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(PlatformText::tr("If you don't save, your changes will be lost."));
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
    case QMessageBox::Save:
        return UnsavedChanges::Save;
    case QMessageBox::Discard:
        return UnsavedChanges::Discard;
    default:
        return UnsavedChanges::Cancel;
    }
}

Desktop::Recovery DesktopPlatform::askRecovery(const std::string& designName)
{
    QMessageBox box(QMessageBox::Question, QGuiApplication::applicationDisplayName(),
                    PlatformText::tr("Recover the design you were working on?"), QMessageBox::NoButton,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(PlatformText::tr("Orvanta ended before the changes to the design \u201c%1\u201d were "
                                            "saved. Its recovery copy holds them.")
                               .arg(QString::fromStdString(designName)));
    QPushButton* recover = box.addButton(PlatformText::tr("Recover"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QMessageBox::Discard);
    box.setDefaultButton(recover);
    box.exec();
    // Closed any other way (a termination request cancels it): the copy waits for the next start.
    if (box.clickedButton() == recover)
        return Recovery::Recover;
    if (box.clickedButton() == discard)
        return Recovery::Discard;
    return Recovery::Later;
}

Desktop::ChangedFile DesktopPlatform::askChangedFile(const std::string& designName)
{
    QMessageBox box(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    PlatformText::tr("The design \u201c%1\u201d was changed on disk since it was opened or saved here.")
                        .arg(QString::fromStdString(designName)),
                    QMessageBox::Cancel, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.setInformativeText(PlatformText::tr("Overwrite it with this window's design, or save this design under "
                                            "another name?"));
    QPushButton* overwrite = box.addButton(PlatformText::tr("Overwrite"), QMessageBox::DestructiveRole);
    QPushButton* saveAs = box.addButton(PlatformText::tr("Save as..."), QMessageBox::AcceptRole);
    box.setDefaultButton(saveAs);
    box.setEscapeButton(QMessageBox::Cancel);
    box.exec();
    if (box.clickedButton() == overwrite)
        return ChangedFile::Overwrite;
    if (box.clickedButton() == saveAs)
        return ChangedFile::SaveAs;
    return ChangedFile::Cancel;
}

std::optional<std::string> DesktopPlatform::askFilePath(FileDialog kind, const std::string& suggested)
{
    const bool open = kind == FileDialog::OpenDesign || kind == FileDialog::OpenProjector;
    const bool picture = kind == FileDialog::SavePreview;
    const bool projector = kind == FileDialog::OpenProjector || kind == FileDialog::SaveProjector;
    NameIconProvider icons;
    static constexpr const char* kTitles[] = {
        QT_TRANSLATE_NOOP("orvanta::window::DesktopPlatform", "Open design"),
        QT_TRANSLATE_NOOP("orvanta::window::DesktopPlatform", "Save design"),
        QT_TRANSLATE_NOOP("orvanta::window::DesktopPlatform", "Save preview as PNG"),
        QT_TRANSLATE_NOOP("orvanta::window::DesktopPlatform", "Open projector profile"),
        QT_TRANSLATE_NOOP("orvanta::window::DesktopPlatform", "Save projector profile")};
    QFileDialog dialog(QApplication::activeWindow(), PlatformText::tr(kTitles[int(kind)]));
    setUpFileDialog(dialog, icons);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    const QString designSuffix = QLatin1StringView(kDesignSuffix);
    if (projector) {
        dialog.setNameFilter(PlatformText::tr("Projector profiles (*.json)"));
        dialog.setDefaultSuffix(QStringLiteral("json"));
    } else {
        dialog.setNameFilter(picture ? PlatformText::tr("PNG images (*.png)")
                                     : PlatformText::tr("Orvanta designs (*.%1)").arg(designSuffix));
        dialog.setDefaultSuffix(picture ? QStringLiteral("png") : designSuffix);
    }
    startAt(dialog, suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return systemPath(dialog.selectedFiles().constFirst()).toStdString();
}

void DesktopPlatform::showFileFailure(const std::string& message)
{
    // The same box as a failed save: plain text, long paths shortened.
    showSaveFailure(message);
}

void DesktopPlatform::showOutputFailure(const std::string& message)
{
    showSaveFailure(message);
}

std::unique_ptr<sequence::OutputFile> SaveFileOutputs::open(const std::string& path, std::string& error)
{
    sequence::OutputFailure failure;
    std::unique_ptr<sequence::AtomicFile> file = sequence::AtomicFile::open(path, failure);
    if (!file) {
        error = failureText(failure).toStdString();
        return nullptr;
    }
    return std::make_unique<TranslatedOutput>(std::move(file));
}

} // namespace orvanta::window
