#include "engine/settings_file.h"

#include <array>
#include <cerrno>
#include <cstddef>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace orvanta::engine {

namespace {

constexpr off_t kStepOffset = 0;
constexpr off_t kFlagOffset = 2;
constexpr mode_t kNewFileMode = 0644;

// How the settings file is opened: never through a symbolic link (someone who can write to the
// working directory must not steer the writes to another file), and without blocking or taking a
// terminal when something other than a file sits at the name.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Owns a file descriptor for the length of one read or write of the settings file. Only a
// regular file is kept open: a FIFO, device, socket or folder at the name counts as no file.
// A file with other names (a hard link) is read but never written: the write would land in
// whatever file the other names stand for.
class FileHandle {
public:
    // Reading opens the file for reading and writing, creating it when absent; a file that
    // cannot be written (read-only, or on a read-only file system) is opened for reading only.
    // Writing never falls back.
    enum class Access { Read, Write };

    FileHandle(const std::string& path, Access access)
        : m_fd(::open(path.c_str(), O_RDWR | O_CREAT | kOpenFlags, kNewFileMode))
    {
        if (m_fd < 0 && access == Access::Read && (errno == EACCES || errno == EROFS || errno == EPERM))
            m_fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
        struct stat info {};
        if (m_fd >= 0 && (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)
                          || (access == Access::Write && info.st_nlink != 1))) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~FileHandle()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    // Closes now and reports whether the close succeeded (a delayed write error shows here).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Reads up to buffer.size() bytes at offset; what lies past the end of the file stays 0.
template <std::size_t N>
bool readAt(int fd, off_t offset, std::array<unsigned char, N>& buffer)
{
    buffer.fill(0);
    std::size_t done = 0;
    while (done < N) {
        const ssize_t got = ::pread(fd, buffer.data() + done, N - done, offset + off_t(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            break; // end of file
        done += std::size_t(got);
    }
    return true;
}

// Writes all of buffer at offset, going on after interrupted and partial writes.
template <std::size_t N>
bool writeAt(int fd, off_t offset, const std::array<unsigned char, N>& buffer)
{
    std::size_t done = 0;
    while (done < N) {
        const ssize_t put = ::pwrite(fd, buffer.data() + done, N - done, offset + off_t(done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (put == 0)
            return false;
        done += std::size_t(put);
    }
    return true;
}

} // namespace

std::optional<StoredSettings> readSettingsFile(const std::string& path)
{
    FileHandle file(path, FileHandle::Access::Read);
    if (!file.isOpen())
        return std::nullopt;

    std::array<unsigned char, 2> step{};
    std::array<unsigned char, 1> flag{};
    if (!readAt(file.fd(), kStepOffset, step) || !readAt(file.fd(), kFlagOffset, flag))
        return std::nullopt;

    StoredSettings settings;
    settings.step = std::int16_t(std::uint16_t(step[0] | (step[1] << 8)));
    settings.flag = flag[0];
    return settings;
}

bool writeSettingsFile(const std::string& path, std::int32_t sliderValue, std::uint8_t flag)
{
    FileHandle file(path, FileHandle::Access::Write);
    if (!file.isOpen())
        return false;

    const auto value = std::uint32_t(sliderValue);
    const std::array<unsigned char, 4> step{
        (unsigned char)(value & 0xffu),
        (unsigned char)((value >> 8) & 0xffu),
        (unsigned char)((value >> 16) & 0xffu),
        (unsigned char)((value >> 24) & 0xffu),
    };
    const std::array<unsigned char, 1> flagByte{flag};
    if (!writeAt(file.fd(), kStepOffset, step) || !writeAt(file.fd(), kFlagOffset, flagByte))
        return false;
    return file.close();
}

} // namespace orvanta::engine
