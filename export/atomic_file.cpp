#include "export/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvanta::sequence {

namespace {

using Kind = OutputFailure::Kind;

// The links the kernel itself follows before it gives up with ELOOP.
constexpr int kMaxLinks = 40;
// Tries at a free random name before the folder is taken to refuse new names.
constexpr int kNameTries = 100;
// The longest file name most file systems take.
constexpr std::size_t kMaxName = 255;

std::string systemReason(int error)
{
    return std::generic_category().message(error);
}

std::string fileNameOf(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

std::string folderOf(const std::string& path)
{
    const std::filesystem::path target(path);
    return target.has_parent_path() ? target.parent_path().string() : std::string(".");
}

bool namesAFile(const std::string& path)
{
    const std::string name = fileNameOf(path);
    return !name.empty() && name != "." && name != "..";
}

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether the file may go at `path`: nothing is there, or a regular file, also at the end of the
// symbolic links the path names. A device, FIFO, socket or folder is never replaced.
bool replacesOnlyAFile(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

// The text of a symbolic link; false with errno set when it cannot be read.
bool readLink(const std::string& path, std::string& text)
{
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (std::size_t(n) < buffer.size()) {
            text.assign(buffer.data(), std::size_t(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// `path` with the symbolic links at its end followed to the name they lead to, which need not
// exist yet: the file there is the one replaced or made, and the links stay. 0, or the errno.
int followLinks(std::string& path)
{
    for (int depth = 0; depth <= kMaxLinks; ++depth) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return 0;
        std::string target;
        if (!readLink(path, target))
            return errno;
        const std::filesystem::path next(target);
        const std::filesystem::path at(path);
        path = next.is_absolute() || !at.has_parent_path() ? next.string() : (at.parent_path() / next).string();
    }
    return ELOOP;
}

// Six letters or digits for a temporary's name, from the system's random bytes, or the clock's
// where those are short.
std::string randomSuffix()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        auto seed = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ std::uint64_t(::getpid());
        for (unsigned char& b : bytes) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            b = static_cast<unsigned char>(seed >> 56);
        }
    }
    std::string suffix;
    for (const unsigned char b : bytes)
        suffix += kLetters[b % (sizeof kLetters - 1)];
    return suffix;
}

// A hidden name for a temporary beside `target`, in the same folder so that the rename at the
// commit stays on one file system.
std::string temporaryName(const std::string& folder, const std::string& target)
{
    const std::string name = fileNameOf(target);
    const std::string stem = name.substr(0, std::min(name.size(), kMaxName - 8));
    return (std::filesystem::path(folder) / ("." + stem + "." + randomSuffix())).string();
}

// Calls `make` with free names beside `target` until one is taken; the name, or empty with errno
// set.
template <class Make>
std::string atFreeName(const std::string& folder, const std::string& target, Make make)
{
    for (int tries = 0; tries < kNameTries; ++tries) {
        std::string name = temporaryName(folder, target);
        if (make(name))
            return name;
        if (errno != EEXIST)
            return {};
    }
    errno = EEXIST;
    return {};
}

// Gives the unnamed file open as `fd` the name `to`; -1 with errno set when it cannot. Through
// /proc, which any process may do, else (no /proc mounted) by the descriptor itself, which may
// need privileges.
int linkOpenFile(int fd, const std::string& to)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    const int error = errno;
    if (error == ENOENT && ::access("/proc/self/fd", F_OK) != 0
        && ::linkat(fd, "", AT_FDCWD, to.c_str(), AT_EMPTY_PATH) == 0)
        return 0;
    errno = error;
    return -1;
}

// The folder as the message names it: absolute, without "." parts.
std::string shownFolder(const std::string& folder)
{
    std::error_code failed;
    std::string shown = std::filesystem::absolute(folder, failed).lexically_normal().string();
    if (failed)
        return folder;
    if (shown.size() > 1 && shown.back() == '/')
        shown.pop_back();
    return shown;
}

} // namespace

std::string describe(const OutputFailure& failure)
{
    switch (failure.kind) {
    case Kind::None:
        return {};
    case Kind::NoFileName:
        return "the path names no file";
    case Kind::NotARegularFile:
        return "it is not a regular file";
    case Kind::NotWritable:
        return "it is not writable";
    case Kind::NoTemporary:
        return "a temporary file could not be created in \"" + failure.folder + "\" (" + systemReason(failure.code)
               + ")";
    case Kind::System:
        return systemReason(failure.code);
    case Kind::FolderNotSynced:
        return "the new file is written, but its folder could not be flushed to disk (" + systemReason(failure.code)
               + (failure.replacedOlder ? "), so after a power failure the older \"" + failure.fileName
                                              + "\" may come back in its place"
                                        : "), so a power failure may still lose \"" + failure.fileName + "\"");
    case Kind::Closed:
        return "the file is closed";
    }
    return {};
}

// What open() found and made, handed to the file.
struct AtomicFile::Opened {
    std::string target;
    std::string folder;
    std::string shownName;
    std::string temporary;
    int fd = -1;
    bool replacesOlder = false;
};

namespace {

// Opens the temporary file for `target` in its folder, with `mode`: unnamed where the file system
// has such files and they can be linked in, else named (`named` then holds its name). Kind::None,
// or the failure's kind with its code (and the folder as shown, for NoTemporary).
Kind openTemporary(AtomicFile::Temporary temporary, mode_t mode, std::string& folderShown,
                   const std::string& folder, const std::string& target, int& fd, std::string& named, int& code)
{
    int unnamedError = EOPNOTSUPP;
    if (temporary == AtomicFile::Temporary::UnnamedWherePossible) {
        fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        unnamedError = fd < 0 ? errno : 0;
        // Without /proc an unnamed file may not be linkable at the commit: a named one instead.
        if (fd >= 0 && ::access(("/proc/self/fd/" + std::to_string(fd)).c_str(), F_OK) != 0) {
            ::close(fd);
            fd = -1;
            unnamedError = EOPNOTSUPP;
        }
        if (fd >= 0)
            return Kind::None;
    }
    // Only a file system (or kernel) without unnamed files goes on to a named one.
    const bool unsupported = unnamedError == EOPNOTSUPP || unnamedError == EISDIR;
    if (unsupported) {
        named = atFreeName(folder, target, [&](const std::string& name) {
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            return fd >= 0;
        });
        if (fd >= 0)
            return Kind::None;
    }
    code = unsupported ? errno : unnamedError;
    // A folder that is there but takes no names (as /proc) says "No such file or directory" to
    // a named file: what it said to the unnamed one tells more.
    if ((!unsupported || (code == ENOENT && temporary == AtomicFile::Temporary::UnnamedWherePossible))
        && isFolder(folder)) {
        folderShown = shownFolder(folder);
        code = unnamedError;
        return Kind::NoTemporary;
    }
    return Kind::System;
}

} // namespace

std::unique_ptr<AtomicFile> AtomicFile::open(const std::string& path, OutputFailure& failure, Temporary temporary)
{
    failure = {};
    const auto refuse = [&failure](Kind kind, int code = 0) {
        failure.kind = kind;
        failure.code = code;
        return nullptr;
    };
    Opened o;
    o.target = path;
    if (!namesAFile(path))
        return refuse(Kind::NoFileName);
    if (const int error = followLinks(o.target))
        return refuse(Kind::System, error);
    if (!namesAFile(o.target))
        return refuse(Kind::NoFileName);
    o.shownName = fileNameOf(path);
    o.folder = folderOf(o.target);
    struct stat existing {};
    if (::stat(o.target.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode))
            return refuse(Kind::NotARegularFile);
        if (::faccessat(AT_FDCWD, o.target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            return refuse(Kind::NotWritable);
        o.replacesOlder = true;
    }
    // A new file gets the mode the umask (or the folder's default ACL) leaves of 0666; a file
    // that replaces another stays private until it has that one's mode.
    int code = 0;
    const Kind opened = openTemporary(temporary, o.replacesOlder ? 0600 : 0666, failure.folder, o.folder, o.target,
                                      o.fd, o.temporary, code);
    if (opened != Kind::None)
        return refuse(opened, code);
    if (o.replacesOlder && ::fchmod(o.fd, existing.st_mode & 07777) != 0) {
        const int error = errno;
        ::close(o.fd);
        if (!o.temporary.empty())
            ::unlink(o.temporary.c_str());
        return refuse(Kind::System, error);
    }
    return std::unique_ptr<AtomicFile>(new AtomicFile(std::move(o)));
}

AtomicFile::AtomicFile(Opened opened)
    : m_target(std::move(opened.target))
    , m_folder(std::move(opened.folder))
    , m_shownName(std::move(opened.shownName))
    , m_temporary(std::move(opened.temporary))
    , m_fd(opened.fd)
    , m_replacesOlder(opened.replacesOlder)
{
}

AtomicFile::~AtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_temporary.empty())
        ::unlink(m_temporary.c_str());
}

// Keeps the first failure and gives up the file: whatever was written goes.
bool AtomicFile::fail(Kind kind, int code)
{
    if (m_failure.kind == Kind::None) {
        m_failure.kind = kind;
        m_failure.code = code;
        if (kind == Kind::FolderNotSynced) {
            m_failure.fileName = m_shownName;
            m_failure.replacedOlder = m_replacesOlder;
        }
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_temporary.empty()) {
        ::unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    return false;
}

bool AtomicFile::write(const std::uint8_t* data, std::size_t size)
{
    if (m_failure.kind != Kind::None)
        return false;
    if (m_committed || m_fd < 0)
        return fail(Kind::Closed);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(Kind::System, errno);
        }
        data += n;
        size -= std::size_t(n);
        m_written += std::uint64_t(n);
    }
    startWriteBack();
    return true;
}

void AtomicFile::startWriteBack()
{
    // The disk starts on what was written while the rest is still coming, so that the sync at
    // the commit finds little left to do. Only a hint: the sync reports any failure.
    constexpr std::uint64_t kWriteBackStep = std::uint64_t(8) << 20;
    if (m_written - m_writeBackFrom < kWriteBackStep)
        return;
    ::sync_file_range(m_fd, off_t(m_writeBackFrom), off_t(m_written - m_writeBackFrom), SYNC_FILE_RANGE_WRITE);
    m_writeBackFrom = m_written;
}

// Gives the unnamed file a name: the path itself when nothing is there (a file appears whole, and
// a kill leaves nothing), else a hidden temporary that the commit renames over the older file.
bool AtomicFile::linkUnnamed()
{
    struct stat info {};
    if (::lstat(m_target.c_str(), &info) != 0 && errno == ENOENT) {
        if (linkOpenFile(m_fd, m_target) == 0) {
            m_committed = true;
            return true;
        }
        if (errno != EEXIST)
            return fail(Kind::System, errno);
    }
    m_temporary = atFreeName(m_folder, m_target, [this](const std::string& name) {
        return linkOpenFile(m_fd, name) == 0;
    });
    return m_temporary.empty() ? fail(Kind::System, errno) : true;
}

// Closes the file, retrying nothing: after an interrupted close the descriptor is gone on Linux.
bool AtomicFile::closeFile()
{
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) == 0 || errno == EINTR)
        return true;
    const int error = errno;
    // A file already at the path, where nothing was, goes again.
    if (m_committed) {
        ::unlink(m_target.c_str());
        m_committed = false;
    }
    return fail(Kind::System, error);
}

bool AtomicFile::syncFolder()
{
    // The new name, and the older file's replacement, reach the disk only with the folder.
    const int dir = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return fail(Kind::FolderNotSynced, errno);
    const bool synced = ::fsync(dir) == 0;
    const int error = errno;
    ::close(dir);
    return synced || fail(Kind::FolderNotSynced, error);
}

bool AtomicFile::commit()
{
    if (m_failure.kind != Kind::None)
        return false;
    if (m_committed || m_fd < 0)
        return fail(Kind::Closed);
    if (::fsync(m_fd) != 0)
        return fail(Kind::System, errno);
    // Something else put at the path while the file was written is left as it is.
    if (!replacesOnlyAFile(m_target))
        return fail(Kind::NotARegularFile);
    if (m_temporary.empty() && !linkUnnamed())
        return false;
    if (!closeFile())
        return false;
    if (!m_committed) {
        if (!replacesOnlyAFile(m_target))
            return fail(Kind::NotARegularFile);
        if (::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            return fail(Kind::System, errno);
        m_committed = true;
    }
    return syncFolder();
}

std::string AtomicFile::errorString() const
{
    return describe(m_failure);
}

std::unique_ptr<OutputFile> AtomicFiles::open(const std::string& path, std::string& error)
{
    OutputFailure failure;
    std::unique_ptr<AtomicFile> file = AtomicFile::open(path, failure);
    if (!file)
        error = describe(failure);
    return file;
}

} // namespace orvanta::sequence
