/*
 * Runs readSettingsFile and writeSettingsFile on real files in a temporary directory and compares
 * both the results and the bytes left on disk. A read returns the stored step and flag as they
 * stand, without forcing them into a range, and a write replaces the first four bytes while
 * keeping longer content behind them. Other tests put a directory, a second hard link or a FIFO at
 * the path, where writing must fail and leave it in place.
 */
#include "engine/settings_file.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/support/files.h"

namespace orvanta::engine {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::readFile;
using testing::writeFile;

// A fresh directory for each test, removed afterwards.
class SettingsFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X's in place, so it needs a mutable buffer, and afterwards
        // pattern holds the real directory name.
        std::string pattern = (fs::temp_directory_path() / "orvanta-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / kSettingsFileName).string();
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    fs::path m_dir;
    std::string m_path;
};

// The write's arguments are independent of what was read: in the out-of-range row 31 is read back
// as 31, then 15 is written.
struct RoundTrip {
    const char* name;
    std::optional<Bytes> before; // nothing: no file at all
    std::int16_t step;
    std::uint8_t flag;
    std::int32_t sliderValue;
    std::uint8_t writtenFlag;
    Bytes after;
};

TEST_F(SettingsFileTest, ReadsAndWritesTheLayout)
{
    // Numbers are little-endian and missing bytes count as zero: 0xfe, 0xff reads as -2, and a
    // two-byte file has flag 0. In the last row 0x01020304 would be stored as 4, 3, 2, 1, and the
    // flag 9 replaces the 2.
    const std::vector<RoundTrip> cases = {
        {"no file", std::nullopt, 0, 0, 15, 0, {15, 0, 0, 0}},
        {"step 5 shown", Bytes{5, 0, 1, 0}, 5, 1, 5, 1, {5, 0, 1, 0}},
        {"step out of range", Bytes{31, 0, 1, 0}, 31, 1, 15, 1, {15, 0, 1, 0}},
        {"three bytes", Bytes{7, 0, 1}, 7, 1, 7, 1, {7, 0, 1, 0}},
        {"two bytes", Bytes{7, 0}, 7, 0, 7, 0, {7, 0, 0, 0}},
        {"flag two", Bytes{9, 0, 2, 0}, 9, 2, 9, 1, {9, 0, 1, 0}},
        {"negative step", Bytes{0xfe, 0xff, 0, 0}, -2, 0, 1, 0, {1, 0, 0, 0}},
        {"ten bytes keep their tail", Bytes{3, 0, 0, 0, 11, 12, 13, 14, 15, 16}, 3, 0, 30, 1,
         {30, 0, 1, 0, 11, 12, 13, 14, 15, 16}},
        {"flag replaces bits 16..23", Bytes{}, 0, 0, 0x01020304, 9, {4, 3, 9, 1}},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one path, so the previous row's file has to go first; having nothing to
        // remove is not an error.
        fs::remove(m_path);
        if (c.before)
            writeFile(m_path, *c.before);

        const std::optional<StoredSettings> read = readSettingsFile(m_path);
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->step, c.step);
        EXPECT_EQ(read->flag, c.flag);
        EXPECT_EQ(readFile(m_path), c.before.value_or(Bytes{})) << "reading must not change the file";

        EXPECT_TRUE(writeSettingsFile(m_path, c.sliderValue, c.writtenFlag));
        EXPECT_EQ(readFile(m_path), c.after);
    }
}

TEST_F(SettingsFileTest, AbsentFileIsCreatedEmptyByReading)
{
    ASSERT_FALSE(fs::exists(m_path));
    ASSERT_TRUE(readSettingsFile(m_path).has_value());
    ASSERT_TRUE(fs::is_regular_file(m_path));
    EXPECT_EQ(fs::file_size(m_path), 0u);
}

TEST_F(SettingsFileTest, DirectoryInThePlaceOfTheFileFails)
{
    fs::create_directory(m_path);
    EXPECT_FALSE(readSettingsFile(m_path).has_value());
    EXPECT_FALSE(writeSettingsFile(m_path, 15, 1));
    EXPECT_TRUE(fs::is_directory(m_path));
}

TEST_F(SettingsFileTest, AHardLinkedFileIsReadButNeverWritten)
{
    const fs::path other = m_dir / "other";
    writeFile(other, Bytes{'k', 'e', 'e', 'p'});
    fs::create_hard_link(other, m_path);
    const std::optional<StoredSettings> read = readSettingsFile(m_path);
    ASSERT_TRUE(read.has_value());
    // The first two bytes form the step, low byte first: 0x6b and 0x65 give 0x656b, which is
    // 25963.
    EXPECT_EQ(read->step, std::int16_t('k' | ('e' << 8)));
    EXPECT_FALSE(writeSettingsFile(m_path, 15, 1));
    EXPECT_EQ(readFile(m_path), (Bytes{'k', 'e', 'e', 'p'}));

    // With its other name gone it is the program's own file again.
    fs::remove(other);
    EXPECT_TRUE(writeSettingsFile(m_path, 15, 1));
    EXPECT_EQ(readFile(m_path), (Bytes{15, 0, 1, 0}));
}

TEST_F(SettingsFileTest, AFifoAtTheNameIsPassedOverWithoutWaiting)
{
    // Opening a FIFO normally blocks until the other end is opened, so a mistake here would show
    // as a hanging test.
    ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    EXPECT_FALSE(readSettingsFile(m_path).has_value());
    EXPECT_FALSE(writeSettingsFile(m_path, 15, 1));
    EXPECT_TRUE(fs::is_fifo(m_path));
}

TEST_F(SettingsFileTest, MissingFolderFails)
{
    // Reading creates an absent file, but a missing parent directory makes both calls fail.
    const std::string path = (m_dir / "absent" / kSettingsFileName).string();
    EXPECT_FALSE(readSettingsFile(path).has_value());
    EXPECT_FALSE(writeSettingsFile(path, 15, 1));
}

} // namespace
} // namespace orvanta::engine
