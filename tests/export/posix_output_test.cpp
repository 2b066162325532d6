#include "export/posix_output.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace orvanta::sequence {
namespace {

namespace fs = std::filesystem;

class PosixOutput : public ::testing::Test {
protected:
    PosixOutput()
    {
        std::string pattern = (fs::temp_directory_path() / "orvanta-output-test-XXXXXX").string();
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
        EXPECT_TRUE(out) << error;
        return out;
    }

    fs::path folder;
    fs::path path;
};

TEST_F(PosixOutput, RoundTripReplacesALongerOlderFileOnlyAtTheCommit)
{
    std::ofstream(path) << std::string(5000, 'x');
    auto out = open();
    ASSERT_TRUE(out);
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
    EXPECT_EQ(read(path), bytes);
    EXPECT_EQ(names(), std::vector<std::string>{"figure.ild"});
}

TEST_F(PosixOutput, DroppedWithoutACommitLeavesNoTraceAndTheOlderFile)
{
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "with an older file" : "without");
        if (older)
            std::ofstream(path) << "older";
        auto out = open();
        ASSERT_TRUE(out);
        EXPECT_TRUE(fs::exists(out->temporaryPath()));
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
    // A folder in the way: the rename cannot replace it.
    fs::create_directory(path);
    std::ofstream(path / "inside") << "kept";
    auto out = open();
    ASSERT_TRUE(out);
    ASSERT_TRUE(write(*out, "bytes"));
    EXPECT_FALSE(out->commit());
    EXPECT_FALSE(out->errorString().empty());
    out.reset();
    EXPECT_EQ(names(), std::vector<std::string>{"figure.ild"});
    EXPECT_EQ(read(path / "inside"), "kept");
}

TEST_F(PosixOutput, OpeningFailsWithAReasonWhereNoFileCanBeCreated)
{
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
    const mode_t mask = ::umask(022);
    ::umask(mask);
    auto out = open();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->commit());
    out.reset();
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0666 & ~mask));

    fs::permissions(path, fs::perms(0640));
    out = open();
    ASSERT_TRUE(out);
    ASSERT_TRUE(out->commit());
    out.reset();
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0640));
}

} // namespace
} // namespace orvanta::sequence
