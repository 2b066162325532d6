#include "window/platform.h"

#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace orvanta::window {

void DesktopPlatform::pumpEvents()
{
    QCoreApplication::processEvents();
}

std::optional<QString> DesktopPlatform::askSavePath(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral(".ild (*.ild)"));
    dialog.setDefaultSuffix(QStringLiteral("ild"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void DesktopPlatform::showSaveFailure(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QGuiApplication::applicationDisplayName(), text);
}

void DesktopPlatform::showAbout(QWidget* parent, const QString& text)
{
    // No caption of its own: the box carries the application's title, with the version the
    // program was built as.
    QString title = QGuiApplication::applicationDisplayName();
    if (!QCoreApplication::applicationVersion().isEmpty())
        title += QLatin1Char(' ') + QCoreApplication::applicationVersion();
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

std::optional<QString> DesktopPlatform::askFilePath(QWidget* parent, FileDialog kind)
{
    const bool open = kind == FileDialog::OpenDesign;
    const bool picture = kind == FileDialog::SavePreview;
    QFileDialog dialog(parent);
    dialog.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setNameFilter(picture ? QStringLiteral("PNG images (*.png)") : QStringLiteral("Orvanta designs (*.orvanta)"));
    dialog.setDefaultSuffix(picture ? QStringLiteral("png") : QStringLiteral("orvanta"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

void DesktopPlatform::showFileFailure(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QGuiApplication::applicationDisplayName(), text);
}

SaveFileOutput::SaveFileOutput(const QString& path)
    : m_file(path)
{
}

bool SaveFileOutput::open()
{
    return m_file.open(QIODevice::WriteOnly);
}

bool SaveFileOutput::write(const std::uint8_t* data, std::size_t size)
{
    errno = 0;
    if (m_file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size))
        return true;
    // QSaveFile keeps the reason of a failed write to itself until it gives the file up (a full
    // disk reads "Unknown error" until then), so take the reason from the system.
    const int reason = errno;
    m_writeError = reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : m_file.errorString();
    return false;
}

bool SaveFileOutput::commit()
{
    // QSaveFile's commit does not report a failure of the final flush of its buffer: on a full
    // disk a file that fits in the buffer would replace the older one with an empty file and
    // report success. So flush first, and give the file up if that fails.
    errno = 0;
    if (!m_file.flush()) {
        const int reason = errno;
        m_writeError = reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : m_file.errorString();
        m_file.cancelWriting();
        return false;
    }
    return m_file.commit();
}

std::string SaveFileOutput::errorString() const
{
    return (m_writeError.isEmpty() ? m_file.errorString() : m_writeError).toStdString();
}

} // namespace orvanta::window
