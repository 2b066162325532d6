// The one atomic output every save goes through (the window's ILDA files, designs and pictures,
// and the command line's exports). Most cases run both ways a temporary can be made: unnamed, as
// the file system here allows, and named, as on a file system without unnamed files.

#include "export/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/export/temporary_folder.h"

namespace {

// The fsyncs this test program makes, in order: 'F' for a regular file, 'D' for a folder; and the
// error a sync of that kind fails with when a test asks for one.
struct Syncs {
    std::string seen;
    int fileError = 0;
    int folderError = 0;
};
Syncs g_syncs;

} // namespace

// Every fsync of this test program passes through here, so that the tests see what was synced
// and can make a sync fail as a disk would.
extern "C" int fsync(int fd)
{
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        const bool folder = S_ISDIR(info.st_mode);
        g_syncs.seen += folder ? 'D' : 'F';
        if (const int error = folder ? g_syncs.folderError : g_syncs.fileError) {
            errno = error;
            return -1;
        }
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace orvanta::sequence {
namespace {

namespace fs = std::filesystem;
using Temporary = AtomicFile::Temporary;
using Kind = OutputFailure::Kind;

std::string read(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write(OutputFile& out, const std::string& text)
{
    return out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Whether the file system of `folder` makes unnamed files.
bool takesUnnamedFiles(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

class AtomicFileTest : public ::testing::TestWithParam<Temporary> {
protected:
    void SetUp() override
    {
        g_syncs = {};
        if (unnamed() && !takesUnnamedFiles(folder.path()))
            GTEST_SKIP() << "the file system of " << folder.path() << " makes no unnamed files";
    }
    void TearDown() override { g_syncs = {}; }

    bool unnamed() const { return GetParam() == Temporary::UnnamedWherePossible; }
    std::vector<std::string> names() const { return sorted(folder.names()); }

    std::unique_ptr<AtomicFile> open(const fs::path& at)
    {
        OutputFailure failure;
        auto out = AtomicFile::open(at.string(), failure, GetParam());
        EXPECT_TRUE(out) << describe(failure);
        return out;
    }
    std::unique_ptr<AtomicFile> open() { return open(path); }
    // Opening `at` fails: the failure.
    OutputFailure refused(const fs::path& at)
    {
        OutputFailure failure;
        EXPECT_FALSE(AtomicFile::open(at.string(), failure, GetParam()));
        EXPECT_NE(failure.kind, Kind::None);
        return failure;
    }

    const testing::TemporaryFolder folder;
    const fs::path path = folder.path() / "figure.ild";
};

INSTANTIATE_TEST_SUITE_P(BothTemporaries, AtomicFileTest,
                         ::testing::Values(Temporary::UnnamedWherePossible, Temporary::Named),
                         [](const ::testing::TestParamInfo<Temporary>& info) {
                             return info.param == Temporary::Named ? "Named" : "Unnamed";
                         });

// The path holds the older file until the commit, then the whole new one and nothing beside it.
// While the file is written an unnamed temporary shows nowhere, a named one is hidden beside the
// path. A committed file takes no more bytes.
TEST_P(AtomicFileTest, ReplacesTheOlderFileOnlyAtTheCommit)
{
    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "over an older, longer file" : "a new file");
        fs::remove(path);
        if (older)
            std::ofstream(path) << std::string(5000, 'x');
        auto out = open();
        ASSERT_TRUE(out);
        EXPECT_EQ(out->temporaryPath().empty(), unnamed());
        if (unnamed()) {
            EXPECT_EQ(folder.names().size(), older ? 1u : 0u) << "an unnamed temporary shows in the folder";
        } else {
            const fs::path temporary = out->temporaryPath();
            EXPECT_EQ(temporary.parent_path(), folder.path());
            EXPECT_EQ(temporary.filename().string().rfind(".figure.ild.", 0), 0u) << temporary;
            EXPECT_TRUE(fs::exists(temporary));
        }
        std::string bytes;
        for (int k = 0; k < 300; ++k)
            bytes += std::string(std::size_t(k), char('a' + k % 26));
        for (std::size_t at = 0; at < bytes.size(); at += 4096)
            ASSERT_TRUE(write(*out, bytes.substr(at, 4096)));
        EXPECT_EQ(fs::exists(path), older);
        if (older) {
            EXPECT_EQ(read(path), std::string(5000, 'x')); // nothing reaches the path before the commit
        }

        ASSERT_TRUE(out->commit()) << out->errorString();
        EXPECT_EQ(read(path), bytes);
        EXPECT_FALSE(write(*out, "y"));
        EXPECT_FALSE(out->commit());
        EXPECT_EQ(out->failure().kind, Kind::Closed);
        out.reset();
        EXPECT_EQ(read(path), bytes);
        EXPECT_EQ(folder.names(), std::vector<std::string>{"figure.ild"});
    }
}

// The file reaches the disk before its name does, and the folder, which holds the name, after.
// A sync that fails is a failed save: a failed sync of the file keeps the older file and leaves
// nothing; a failed sync of the folder leaves the new file in place and says what a power cut
// may do.
TEST_P(AtomicFileTest, SyncsTheFileThenRenamesThenSyncsTheFolder)
{
    struct Case {
        const char* name;
        bool older;
        int fileError;
        int folderError;
        const char* message; // the English failure, empty for none
    };
    const std::string eio = std::strerror(EIO);
    const Case cases[] = {
        {"both syncs succeed", true, 0, 0, ""},
        {"the disk fails the file's sync", true, EIO, 0, ""},
        {"the disk fails the folder's sync", true, 0, EIO, "so after a power failure the older \"figure.ild\" may come back in its place"},
        {"the disk fails the folder's sync for a new file", false, 0, EIO, "so a power failure may still lose \"figure.ild\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(path);
        if (c.older)
            std::ofstream(path) << "older";
        auto out = open();
        ASSERT_TRUE(out);
        ASSERT_TRUE(write(*out, "newer"));
        g_syncs = {"", c.fileError, c.folderError};
        const bool committed = out->commit();
        const Syncs syncs = g_syncs;
        g_syncs = {};
        EXPECT_EQ(committed, c.fileError == 0 && c.folderError == 0);
        if (c.fileError != 0) {
            EXPECT_EQ(syncs.seen, "F");
            EXPECT_EQ(out->failure().kind, Kind::System);
            EXPECT_EQ(out->errorString(), eio);
            out.reset();
            EXPECT_EQ(read(path), "older");
        } else {
            EXPECT_EQ(syncs.seen, "FD");
            EXPECT_EQ(read(path), "newer") << "the file is in place whatever the folder's sync did";
            if (c.folderError != 0) {
                EXPECT_EQ(out->failure().kind, Kind::FolderNotSynced);
                EXPECT_EQ(out->errorString(), "the new file is written, but its folder could not be flushed to disk ("
                                                  + eio + "), " + c.message);
            }
            out.reset();
        }
        EXPECT_EQ(folder.names(), std::vector<std::string>{"figure.ild"});
    }
}

// An output given up (dropped without a commit, or after a failed write or commit) leaves the
// folder as it was: the older file, or nothing.
TEST_P(AtomicFileTest, AnAbandonedOutputLeavesNothingBehind)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "with an older file" : "without");
        fs::remove(path);
        if (older)
            std::ofstream(path) << "older";
        auto out = open();
        ASSERT_TRUE(out);
        ASSERT_TRUE(write(*out, "newer and longer"));
        out.reset();
        EXPECT_EQ(folder.names(), older ? std::vector<std::string>{"figure.ild"} : std::vector<std::string>{});
        if (older) {
            EXPECT_EQ(read(path), "older");
        }
    }
    // A folder put in the way while the file is written: the commit must not replace it, and the
    // temporary goes at once, before the output is dropped.
    fs::remove(path);
    auto out = open();
    ASSERT_TRUE(out);
    fs::create_directory(path);
    std::ofstream(path / "inside") << "kept";
    ASSERT_TRUE(write(*out, "bytes"));
    EXPECT_FALSE(out->commit());
    EXPECT_EQ(out->errorString(), "it is not a regular file");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"figure.ild"});
    EXPECT_FALSE(write(*out, "more"));
    EXPECT_EQ(out->errorString(), "it is not a regular file") << "the first failure is the one told";
    out.reset();
    EXPECT_EQ(read(path / "inside"), "kept");
}

// A regular file put at the path while the file is written, where there was none or another, is
// replaced by the commit.
TEST_P(AtomicFileTest, AFileThatCameMidSaveIsReplaced)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "over an older file" : "where there was none");
        fs::remove(path);
        if (older)
            std::ofstream(path) << "older";
        auto out = open();
        ASSERT_TRUE(out);
        ASSERT_TRUE(write(*out, "newer"));
        const fs::path other = folder.path() / "other";
        std::ofstream(other) << "someone else's";
        fs::rename(other, path);
        ASSERT_TRUE(out->commit()) << out->errorString();
        out.reset();
        EXPECT_EQ(read(path), "newer");
        EXPECT_EQ(folder.names(), std::vector<std::string>{"figure.ild"});
    }
}

// A symbolic link at the path is written through and stays a link: the file at its end is
// replaced, or made where the link leads to nothing yet, in the folder the link names. Nothing is
// left beside either.
TEST_P(AtomicFileTest, LinksAreWrittenThroughAndStayLinks)
{
    struct Case {
        const char* name;
        std::vector<std::pair<fs::path, fs::path>> links; // (link, what it names), made in order
        bool older;                                       // shows/real.ild is there before
    };
    const Case cases[] = {
        {"a relative link to a file", {{"figure.ild", "shows/real.ild"}}, true},
        {"an absolute link to a file", {{"figure.ild", folder.path() / "shows" / "real.ild"}}, true},
        {"a link to a link to a file", {{"shows/middle.ild", "real.ild"}, {"figure.ild", "shows/middle.ild"}}, true},
        {"a link to nothing yet", {{"figure.ild", "shows/real.ild"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(folder.path() / "shows");
        fs::remove(path);
        fs::create_directory(folder.path() / "shows");
        const fs::path file = folder.path() / "shows" / "real.ild";
        if (c.older) {
            std::ofstream(file) << "older";
            fs::permissions(file, fs::perms(0604));
        }
        for (const auto& [link, target] : c.links)
            fs::create_symlink(target, folder.path() / link);
        auto out = open();
        ASSERT_TRUE(out);
        EXPECT_EQ(fs::path(out->targetPath()).lexically_normal(), file.lexically_normal());
        ASSERT_TRUE(write(*out, "newer"));
        ASSERT_TRUE(out->commit()) << out->errorString();
        out.reset();
        for (const auto& [link, target] : c.links)
            EXPECT_TRUE(fs::is_symlink(folder.path() / link)) << link;
        EXPECT_FALSE(fs::is_symlink(file));
        EXPECT_EQ(read(file), "newer");
        if (c.older) {
            EXPECT_EQ(fs::status(file).permissions(), fs::perms(0604)) << "the linked file's mode is kept";
        }
        EXPECT_EQ(names(), (std::vector<std::string>{"figure.ild", "shows"}));
        EXPECT_EQ(std::distance(fs::directory_iterator(folder.path() / "shows"), fs::directory_iterator()),
                  c.links.size() == 2 ? 2 : 1)
            << "something left beside the file";
    }
    // Links that lead round in a circle name no file: refused, and both stay.
    fs::remove(path);
    fs::create_symlink("loop.ild", path);
    fs::create_symlink("figure.ild", folder.path() / "loop.ild");
    EXPECT_EQ(refused(path).code, ELOOP);
    EXPECT_TRUE(fs::is_symlink(path));
}

// Only a regular file is replaced: a FIFO, a socket, a folder or a device at the path, or at the
// end of the links it names, refuses the save and stays as it was, found at the opening or when
// it comes while the file is written.
TEST_P(AtomicFileTest, OnlyARegularFileIsReplaced)
{
    const fs::path target = folder.path() / "target";
    struct Case {
        const char* name;
        bool link;                                 // the path is a link to the target
        std::function<bool(const fs::path&)> make; // puts the special file there; false to skip
    };
    const auto fifo = [](const fs::path& at) { return ::mkfifo(at.c_str(), 0644) == 0; };
    const auto dir = [](const fs::path& at) { return fs::create_directory(at); };
    // A null device of its own: it takes any write. Only root may make one.
    const auto device = [](const fs::path& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; };
    const auto socket = [](const fs::path& at) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return bound;
    };
    const Case kinds[] = {
        {"a FIFO", false, fifo},     {"a link to a FIFO", true, fifo},     {"a folder", false, dir},
        {"a link to a folder", true, dir}, {"a socket", false, socket}, {"a device", false, device},
        {"a link to a device", true, device},
    };
    for (const bool midSave : {false, true}) {
        for (const auto& c : kinds) {
            SCOPED_TRACE(std::string(c.name) + (midSave ? ", put there mid-save" : ""));
            fs::remove_all(path);
            fs::remove_all(target);
            if (c.link)
                fs::create_symlink(target, path);
            std::unique_ptr<AtomicFile> out;
            if (midSave) {
                out = open();
                ASSERT_TRUE(out);
            }
            const fs::path special = c.link ? target : path;
            if (!c.make(special)) {
                std::printf("[   NOTE   ] %s skipped: %s\n", c.name, std::strerror(errno));
                continue;
            }
            struct stat before {};
            ASSERT_EQ(::lstat(special.c_str(), &before), 0);
            if (midSave) {
                ASSERT_TRUE(write(*out, "bytes"));
                EXPECT_FALSE(out->commit());
                EXPECT_EQ(out->errorString(), "it is not a regular file");
                out.reset();
            } else {
                EXPECT_EQ(describe(refused(path)), "it is not a regular file");
            }
            struct stat after {};
            ASSERT_EQ(::lstat(special.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the special file was replaced";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            if (c.link) {
                EXPECT_TRUE(fs::is_symlink(path));
            }
            for (const auto& entry : fs::directory_iterator(folder.path()))
                EXPECT_TRUE(entry.path() == path || entry.path() == target) << "left behind: " << entry.path();
        }
    }
}

// A new file gets the mode the umask leaves of 0666; a file that replaces another keeps that one's
// mode, whatever it is.
TEST_P(AtomicFileTest, PermissionsComeFromTheUmaskOrTheOlderFile)
{
    const mode_t before = ::umask(027);
    auto out = open();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->commit()) << out->errorString();
    out.reset();
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
    ::umask(before);

    for (const unsigned mode : {0600u, 0644u, 0755u, 02750u}) {
        SCOPED_TRACE(mode);
        fs::permissions(path, fs::perms(mode));
        out = open();
        ASSERT_TRUE(out);
        ASSERT_TRUE(write(*out, "newer"));
        ASSERT_TRUE(out->commit()) << out->errorString();
        out.reset();
        EXPECT_EQ(fs::status(path).permissions(), fs::perms(mode));
    }
}

// A file this user may not write is not replaced, though its folder would let it be.
TEST_P(AtomicFileTest, AFileThatMayNotBeWrittenIsKept)
{
    std::ofstream(path) << "read-only";
    fs::permissions(path, fs::perms(0444));
    OutputFailure failure;
    if (::geteuid() == 0) {
        // Root may write anything: the check is made as nobody, in a folder nobody may write to.
        fs::permissions(folder.path(), fs::perms(0777));
        ASSERT_EQ(::seteuid(65534), 0);
        EXPECT_FALSE(AtomicFile::open(path.string(), failure, GetParam()));
        ASSERT_EQ(::seteuid(0), 0);
    } else {
        EXPECT_FALSE(AtomicFile::open(path.string(), failure, GetParam()));
    }
    EXPECT_EQ(failure.kind, Kind::NotWritable);
    EXPECT_EQ(describe(failure), "it is not writable");
    EXPECT_EQ(read(path), "read-only");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"figure.ild"});
}

// Names are the system's bytes: a name that is not UTF-8, also at the end of a link, is written
// as it is spelled.
TEST_P(AtomicFileTest, NamesAreTheSystemsBytes)
{
    const std::string odd = "odd\xff\xfe name.ild";
    const fs::path file = folder.path() / odd;
    for (const bool throughLink : {false, true}) {
        SCOPED_TRACE(throughLink ? "through a link" : "directly");
        fs::remove(path);
        if (throughLink)
            fs::create_symlink(odd, path);
        auto out = open(throughLink ? path : file);
        ASSERT_TRUE(out);
        ASSERT_TRUE(write(*out, throughLink ? "second" : "first"));
        ASSERT_TRUE(out->commit()) << out->errorString();
        out.reset();
        EXPECT_EQ(read(file), throughLink ? "second" : "first");
        EXPECT_EQ(names(), throughLink ? sorted({"figure.ild", odd}) : std::vector<std::string>{odd});
    }
}

// Where no file can be made, the opening fails with the reason and leaves nothing.
TEST(AtomicFileFailures, OpeningFailsWithAReason)
{
    const testing::TemporaryFolder folder;
    struct Case {
        std::string path;
        Kind kind;
        const char* reason;    // what the English text is, or holds; null for any
        const char* notReason; // what it must not hold
    };
    const Case cases[] = {
        {(folder.path() / "missing" / "figure.ild").string(), Kind::System, "No such file or directory", nullptr},
        {(folder.path() / "figure.ild" / "").string(), Kind::NoFileName, "the path names no file", nullptr},
        {(folder.path() / "..").string(), Kind::NoFileName, "the path names no file", nullptr},
        {std::string(), Kind::NoFileName, "the path names no file", nullptr},
        // The folder is there; it is the file system that takes no new files.
        {"/proc/orvanta-figure.ild", Kind::NoTemporary,
         "a temporary file could not be created in \"/proc\" (Operation not supported)", nullptr},
        {"/proc/self/orvanta-figure.ild", Kind::None, nullptr, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OutputFailure failure;
        EXPECT_FALSE(AtomicFile::open(c.path, failure));
        if (c.kind != Kind::None) {
            EXPECT_EQ(failure.kind, c.kind);
        }
        const std::string text = describe(failure);
        EXPECT_FALSE(text.empty());
        if (c.reason) {
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
        if (c.notReason) {
            EXPECT_EQ(text.find(c.notReason), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(folder.names().empty());

    // The output files of the command line say the same.
    std::string error;
    EXPECT_FALSE(AtomicFiles().open("/proc/orvanta-figure.ild", error));
    EXPECT_EQ(error, "a temporary file could not be created in \"/proc\" (Operation not supported)");
}

// A process killed while it writes an unnamed temporary leaves nothing behind: the file goes with
// its last descriptor.
TEST(AtomicFileFailures, AKilledWriterOfAnUnnamedFileLeavesNothing)
{
    const testing::TemporaryFolder folder;
    if (!takesUnnamedFiles(folder.path()))
        GTEST_SKIP() << "the file system of " << folder.path() << " makes no unnamed files";
    const fs::path path = folder.path() / "figure.ild";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        OutputFailure failure;
        auto out = AtomicFile::open(path.string(), failure);
        const std::string bytes(1 << 20, 'x');
        if (out && out->temporaryPath().empty())
            out->write(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    EXPECT_TRUE(folder.names().empty());
}

} // namespace
} // namespace orvanta::sequence
