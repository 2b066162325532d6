#include "export/posix_output.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::sequence {

namespace {

std::string errnoText(int error)
{
    return std::generic_category().message(error);
}

// The process's file mode creation mask, read without changing it (umask() would, for every
// thread at once). Linux shows it in /proc/self/status; elsewhere the usual 022.
mode_t creationMask()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                return mode_t(std::stoul(line.substr(6), nullptr, 8));
            } catch (const std::exception&) {
                break;
            }
        }
    }
    return 022;
}

// Closes fd, retrying nothing: after an interrupted close the descriptor is gone on Linux.
int closeFile(int fd)
{
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
}

// Whether the file may go at `path`: nothing is there, or a regular file, also at the end of the
// symbolic links the path names. A device, FIFO, socket or folder is never replaced.
bool replacesOnlyAFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

const char kNotARegularFile[] = "it is not a regular file";

// A symbolic link to a regular file is written through: the file it names is replaced and the
// link stays a link. Any other path is taken as it is.
std::string throughLinks(const std::string& path)
{
    struct stat link {};
    struct stat file {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode) || ::stat(path.c_str(), &file) != 0
        || !S_ISREG(file.st_mode))
        return path;
    std::error_code failed;
    const std::filesystem::path named = std::filesystem::canonical(path, failed);
    return failed ? path : named.string();
}

} // namespace

std::unique_ptr<PosixOutputFile> PosixOutputFile::open(const std::string& named, std::string& error)
{
    const std::string path = throughLinks(named);
    const std::filesystem::path target(path);
    const std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") {
        error = "the path names no file";
        return nullptr;
    }
    if (!replacesOnlyAFile(path)) {
        error = kNotARegularFile;
        return nullptr;
    }
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    // Hidden, next to the path: the rename at the commit stays on one file system.
    std::string temporary = (folder / ("." + name + ".XXXXXX")).string();
    std::vector<char> buffer(temporary.begin(), temporary.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errnoText(errno);
        return nullptr;
    }
    temporary.assign(buffer.data());
    // mkostemp makes the file private; it gets the mode of the file it replaces, or the mode a
    // newly created file would have.
    struct stat existing {};
    const mode_t mode = ::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
                            ? mode_t(existing.st_mode & 07777)
                            : mode_t(0666 & ~creationMask());
    if (::fchmod(fd, mode) != 0) {
        error = errnoText(errno);
        closeFile(fd);
        ::unlink(temporary.c_str());
        return nullptr;
    }
    return std::unique_ptr<PosixOutputFile>(new PosixOutputFile(path, std::move(temporary), fd));
}

PosixOutputFile::PosixOutputFile(std::string path, std::string temporaryPath, int fd)
    : m_path(std::move(path)), m_temporaryPath(std::move(temporaryPath)), m_fd(fd)
{
}

PosixOutputFile::~PosixOutputFile()
{
    if (m_fd >= 0)
        closeFile(m_fd);
    if (!m_committed)
        ::unlink(m_temporaryPath.c_str());
}

bool PosixOutputFile::fail(const std::string& what)
{
    m_failed = true;
    m_error = what;
    return false;
}

bool PosixOutputFile::write(const std::uint8_t* data, std::size_t size)
{
    if (m_failed || m_committed || m_fd < 0)
        return false;
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errnoText(errno));
        }
        data += n;
        size -= std::size_t(n);
        m_written += std::uint64_t(n);
    }
    startWriteBack();
    return true;
}

void PosixOutputFile::startWriteBack()
{
    // The disk starts on what was written while the rest is still coming, so that the sync at
    // the commit finds little left to do. Only a hint: the sync reports any failure.
    constexpr std::uint64_t kWriteBackStep = std::uint64_t(8) << 20;
    if (m_written - m_writeBackFrom < kWriteBackStep)
        return;
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(m_fd, off_t(m_writeBackFrom), off_t(m_written - m_writeBackFrom), SYNC_FILE_RANGE_WRITE);
#endif
    m_writeBackFrom = m_written;
}

bool PosixOutputFile::commit()
{
    if (m_failed || m_committed || m_fd < 0)
        return false;
    if (::fsync(m_fd) != 0)
        return fail(errnoText(errno));
    const int fd = m_fd;
    m_fd = -1;
    if (const int error = closeFile(fd))
        return fail(errnoText(error));
    // Something else put at the path while the file was written is left as it is.
    if (!replacesOnlyAFile(m_path))
        return fail(kNotARegularFile);
    if (::rename(m_temporaryPath.c_str(), m_path.c_str()) != 0)
        return fail(errnoText(errno));
    m_committed = true;
    // The rename reaches the disk with the folder.
    const std::filesystem::path target(m_path);
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return fail(errnoText(errno));
    const bool synced = ::fsync(dir) == 0;
    const int syncError = errno;
    closeFile(dir);
    if (!synced)
        return fail("the folder could not be synced: " + errnoText(syncError));
    return true;
}

std::string PosixOutputFile::errorString() const
{
    return m_error;
}

std::unique_ptr<OutputFile> PosixOutputFiles::open(const std::string& path, std::string& error)
{
    return PosixOutputFile::open(path, error);
}

} // namespace orvanta::sequence
