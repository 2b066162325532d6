/*
 * Checks on a real file system that a save replaces its target whole or not at all. open() creates
 * a temporary in the target's folder, write() fills it and commit() puts it at the path; dropping
 * the object without a commit removes the temporary. Each test works in a new folder of its own,
 * so a listing of that folder shows what a save left behind. What must survive is compared before
 * and after: older contents, links, special files and permissions.
 */
#include "export/posix_output.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace orvanta::sequence {
namespace {

namespace fs = std::filesystem;

class PosixOutput : public ::testing::Test {
protected:
    PosixOutput()
    {
        std::string pattern = (fs::temp_directory_path() / "orvanta-output-test-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so pattern holds the real name
        // afterwards. If it fails, the throw ends the constructor and the destructor, with its
        // remove_all, does not run.
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder");
        folder = pattern;
        path = folder / "figure.ild";
    }
    ~PosixOutput() override { fs::remove_all(folder); }

    std::vector<std::string> names() const
    {
        std::vector<std::string> r;
        for (const auto& entry : fs::directory_iterator(folder))
            r.push_back(entry.path().filename().string());
        return r;
    }
    // A file that cannot be opened reads as an empty string, not as an error.
    static std::string read(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool write(OutputFile& out, const std::string& text)
    {
        return out.write(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    }
    std::unique_ptr<PosixOutputFile> open()
    {
        std::string error;
        auto out = PosixOutputFile::open(path.string(), error);
        // An EXPECT does not stop the test, and ASSERT cannot be used in a function that returns a
        // value, so callers check the pointer again before they use it.
        EXPECT_TRUE(out) << error;
        return out;
    }

    fs::path folder;
    fs::path path;
};

TEST_F(PosixOutput, RoundTripReplacesALongerOlderFileOnlyAtTheCommit)
{
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before anything else looks at it.
    std::ofstream(path) << std::string(5000, 'x');
    auto out = open();
    ASSERT_TRUE(out);
    // The runs of 0 to 299 letters add up to 44850 bytes, written as ten blocks of 4096 and a last
    // one of 3890. A lost or swapped block would change the contents.
    std::string bytes;
    for (int k = 0; k < 300; ++k)
        bytes += std::string(std::size_t(k), char('a' + k % 26));
    for (std::size_t at = 0; at < bytes.size(); at += 4096)
        ASSERT_TRUE(write(*out, bytes.substr(at, 4096)));
    EXPECT_EQ(read(path), std::string(5000, 'x')); // nothing at the path before the commit

    ASSERT_TRUE(out->commit()) << out->errorString();
    EXPECT_EQ(read(path), bytes);
    EXPECT_FALSE(out->write(reinterpret_cast<const std::uint8_t*>("y"), 1)); // a committed file is closed
    out.reset();
    // Destroying the object after a commit must not take the file at the path with it.
    EXPECT_EQ(read(path), bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"figure.ild"});
}

TEST_F(PosixOutput, ALinkToAFileIsWrittenThroughAndStaysALink)
{
    fs::create_directory(folder / "shows");
    const fs::path file = folder / "shows" / "real.ild";
    std::ofstream(file) << "older";
    // A relative link is resolved from the folder that holds it, not from the working directory,
    // so this one names shows/real.ild under the test's folder.
    fs::create_symlink(fs::path("shows") / "real.ild", path);
    auto out = open();
    ASSERT_TRUE(out);
    ASSERT_TRUE(write(*out, "newer"));
    ASSERT_TRUE(out->commit()) << out->errorString();
    out.reset();
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(read(file), "newer");
    std::vector<std::string> left = names();
    // Directory iteration has no defined order, so the names are sorted before they are compared.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"figure.ild", "shows"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder / "shows"), fs::directory_iterator()), 1)
        << "no temporary left beside the file";
}

TEST_F(PosixOutput, DroppedWithoutACommitLeavesNoTraceAndTheOlderFile)
{
    // The first pass leaves the folder empty, so the second starts clean and adds the older file
    // itself.
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "with an older file" : "without");
        if (older)
            std::ofstream(path) << "older";
        auto out = open();
        ASSERT_TRUE(out);
        EXPECT_TRUE(fs::exists(out->temporaryPath()));
        // A rename cannot cross file systems, so the temporary has to lie in the folder of the
        // file it will replace.
        EXPECT_EQ(fs::path(out->temporaryPath()).parent_path(), folder);
        ASSERT_TRUE(write(*out, "newer and longer"));
        out.reset();
        if (older) {
            EXPECT_EQ(names(), std::vector<std::string>{"figure.ild"});
            EXPECT_EQ(read(path), "older");
        } else {
            EXPECT_TRUE(names().empty());
        }
    }
}

TEST_F(PosixOutput, AFailedCommitKeepsWhatThePathHeldAndRemovesTheTemporary)
{
    // A folder put in the way while the file is written: the rename must not replace it.
    auto out = open();
    ASSERT_TRUE(out);
    fs::create_directory(path);
    std::ofstream(path / "inside") << "kept";
    ASSERT_TRUE(write(*out, "bytes"));
    EXPECT_FALSE(out->commit());
    EXPECT_FALSE(out->errorString().empty());
    out.reset();
    // The folder in the way is the one name left, so the temporary is gone although the commit
    // failed.
    EXPECT_EQ(names(), std::vector<std::string>{"figure.ild"});
    EXPECT_EQ(read(path / "inside"), "kept");
}

// Only a regular file is replaced: a FIFO, a socket, a folder or a device at the path, or at the
// end of the links it names, refuses the save and stays as it was, found at the opening or when
// it comes while the file is written. A link to a regular file is still written through.
TEST_F(PosixOutput, OnlyARegularFileIsReplaced)
{
    const fs::path target = folder / "target";
    // Each case makes its special file at the path itself or, with link set, at the target that
    // the path points to. The cases run twice: with the file there before open(), and with it
    // arriving between open() and commit().
    struct Case {
        const char* name;
        bool link; // the path is a link to the target
        std::function<bool(const fs::path&)> make; // puts the special file there; false to skip
    };
    const Case kinds[] = {
        {"a FIFO", false, [](const fs::path& at) { return ::mkfifo(at.c_str(), 0644) == 0; }},
        {"a link to a FIFO", true, [](const fs::path& at) { return ::mkfifo(at.c_str(), 0644) == 0; }},
        {"a folder", false, [](const fs::path& at) { return fs::create_directory(at); }},
        {"a link to a folder", true, [](const fs::path& at) { return fs::create_directory(at); }},
        {"a socket", false, [](const fs::path& at) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s", at.c_str());
             const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
             ::close(fd);
             // Closing the descriptor does not remove the name that bind created, so the socket
             // file stays for the save to meet.
             return bound;
         }},
        // A null device of its own: it takes any write. Only root may make one.
        {"a link to a device", true, [](const fs::path& at) { return ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; }},
    };
    for (const bool midSave : {false, true}) {
        for (const auto& c : kinds) {
            SCOPED_TRACE(std::string(c.name) + (midSave ? ", put there mid-save" : ""));
            // remove_all takes away a link itself and does not follow it, so the target needs its
            // own call.
            fs::remove_all(path);
            fs::remove_all(target);
            // The target does not exist yet, so the link dangles. In the mid-save pass open() has
            // to accept that, and the special file appears at the target afterwards.
            if (c.link)
                fs::create_symlink(target, path);
            std::unique_ptr<PosixOutputFile> out;
            std::string error;
            if (midSave) {
                out = PosixOutputFile::open(path.string(), error);
                ASSERT_TRUE(out) << error;
            }
            const fs::path special = c.link ? target : path;
            if (!c.make(special)) {
                std::printf("[   NOTE   ] %s skipped: %s\n", c.name, std::strerror(errno));
                // Without the rights to make a device node, the case is noted and passed over
                // instead of failing the test.
                continue;
            }
            struct stat before {};
            // lstat does not follow links, so it describes the special file itself. Type and inode
            // are compared afterwards, since a new file put in its place could have the same type.
            ASSERT_EQ(::lstat(special.c_str(), &before), 0);
            if (midSave) {
                ASSERT_TRUE(write(*out, "bytes"));
                EXPECT_FALSE(out->commit());
                EXPECT_EQ(out->errorString(), "it is not a regular file");
                out.reset();
            } else {
                EXPECT_FALSE(PosixOutputFile::open(path.string(), error));
                EXPECT_EQ(error, "it is not a regular file");
            }
            struct stat after {};
            ASSERT_EQ(::lstat(special.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the special file was replaced";
            EXPECT_EQ(after.st_ino, before.st_ino);
            if (c.link) {
                EXPECT_TRUE(fs::is_symlink(path));
            }
            // Only the path and the target may be in the folder, so a temporary left by the
            // refused save would show up here.
            for (const auto& entry : fs::directory_iterator(folder))
                EXPECT_TRUE(entry.path() == path || entry.path() == target) << "left behind: " << entry.path();
        }
    }
    // A link to a regular file: the save goes through, as it always has.
    fs::remove_all(path);
    fs::remove_all(target);
    std::ofstream(target) << "older";
    fs::create_symlink(target, path);
    auto out = open();
    ASSERT_TRUE(out);
    ASSERT_TRUE(write(*out, "newer"));
    EXPECT_TRUE(out->commit()) << out->errorString();
    EXPECT_EQ(read(path), "newer");
}

TEST_F(PosixOutput, OpeningFailsWithAReasonWhereNoFileCanBeCreated)
{
    // A missing parent folder and a path that ends in a slash are among the names that cannot
    // become a file. Each has to give a reason, and the listing at the end shows that nothing was
    // created.
    for (const std::string& bad : {(folder / "missing" / "figure.ild").string(), folder.string() + "/", std::string()}) {
        SCOPED_TRACE(bad);
        std::string error;
        EXPECT_FALSE(PosixOutputFile::open(bad, error));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_TRUE(names().empty());
}

TEST_F(PosixOutput, TheFileKeepsTheModeOfTheFileItReplacesOrGetsTheUsualOne)
{
    // umask can only be read by setting it, so the old mask is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    auto out = open();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->commit());
    out.reset();
    // A new file gets 0666 less the mask, as an ordinary create would give: with a mask of 022
    // that is 0644.
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666 & ~mask));

    // With that mask, 0640 differs from the mode of a new file, so finding it again after the
    // second save shows that it was taken from the file replaced.
    fs::permissions(path, fs::perms(0640));
    out = open();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->commit());
    out.reset();
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
}

} // namespace
} // namespace orvanta::sequence
