#include "window/platform.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>

namespace orvanta::window {

void DesktopPlatform::pumpEvents()
{
    QCoreApplication::processEvents();
}

std::optional<std::string> DesktopPlatform::askSavePath()
{
    QFileDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral(".ild (*.ild)"));
    dialog.setDefaultSuffix(QStringLiteral("ild"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

std::unique_ptr<sequence::OutputFile> DesktopPlatform::openOutput(const std::string& path, std::string& error)
{
    return SaveFileOutput::openOn(path, error);
}

void DesktopPlatform::showSaveFailure(const std::string& message)
{
    QMessageBox::warning(QApplication::activeWindow(), QGuiApplication::applicationDisplayName(),
                         QString::fromStdString(message));
}

void DesktopPlatform::showAbout(const std::string& text)
{
    // No caption of its own: the box carries the application's title.
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

SaveFileOutput::SaveFileOutput(const QString& path)
    : m_file(path)
{
}

std::unique_ptr<sequence::OutputFile> SaveFileOutput::openOn(const std::string& path, std::string& error)
{
    auto out = std::make_unique<SaveFileOutput>(QString::fromStdString(path));
    if (!out->open()) {
        error = out->errorString();
        return nullptr;
    }
    return out;
}

bool SaveFileOutput::open()
{
    return m_file.open(QIODevice::WriteOnly);
}

bool SaveFileOutput::write(const std::uint8_t* data, std::size_t size)
{
    errno = 0;
    if (m_file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size)) {
        startWriteBack();
        return true;
    }
    // QSaveFile keeps the reason of a failed write to itself until it gives the file up (a full
    // disk reads "Unknown error" until then), so take the reason from the system.
    const int reason = errno;
    m_writeError = reason != 0 ? QString::fromLocal8Bit(std::strerror(reason)) : m_file.errorString();
    return false;
}

void SaveFileOutput::startWriteBack()
{
    const qint64 written = m_file.pos();
    if (written - m_writtenBack < kWriteBackChunk)
        return;
    // The disk starts on what is written while the rest is still being computed, so that the
    // commit's sync waits only for the last piece. A refusal changes nothing: the commit syncs all.
    if (m_file.flush())
        ::sync_file_range(m_file.handle(), m_writtenBack, written - m_writtenBack, SYNC_FILE_RANGE_WRITE);
    m_writtenBack = written;
}

bool SaveFileOutput::commit()
{
    return m_file.commit();
}

std::string SaveFileOutput::errorString() const
{
    return (m_writeError.isEmpty() ? m_file.errorString() : m_writeError).toStdString();
}

} // namespace orvanta::window
