/*
 * Checks the written file itself: its headers, records, colours and size, and what a save does
 * when it fails. Most tests save a small design into memory, parse the bytes with an independent
 * reader and compare the records with frames computed directly from the design, or compare the
 * whole file with a stored golden one. The failure cases form one table that is run twice, first
 * through the plain sequence writer and then through the threaded job, so both have to give the
 * same reason and leave the output uncommitted. Many expected numbers rest on a 32-byte header and
 * 8-byte records.
 */
#include "export/save_job.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/colors.h"
#include "engine/design.h"
#include "engine/limits.h"
#include "export/frame_rule.h"
#include "export/ilda_writer.h"
#include "export/atomic_file.h"
#include "tests/export/designs.h"
#include "tests/export/memory_output.h"
#include "tests/export/run_save_job.h"
#include "tests/support/files.h"
#include "tests/support/ilda_reader.h"
#include "tests/export/temporary_folder.h"

namespace orvanta::sequence {
namespace {

using orvanta::testing::Bytes;
using orvanta::testing::readFile;
using orvanta::testing::writeFile;
using testing::OutputLog;
using testing::TemporaryFolder;

// ORVANTA_DATA_DIR is a macro the build has to define as the folder of the stored files.
Bytes golden(const std::string& name)
{
    return readFile(std::filesystem::path(ORVANTA_DATA_DIR) / name);
}

int nearest(float v)
{
    return int(std::nearbyint(v));
}

// writeSequence into memory: the bytes, the result and whether it was committed.
struct Saved {
    // Empty when the save succeeded, otherwise the reason it gave.
    std::string result;
    OutputLog log;
};

Saved save(const engine::Design& design, IldaFormat format = IldaFormat::Indexed)
{
    Saved s;
    // Writes into s.log through a reference, so `s` is declared before it and outlives it.
    testing::MemoryOutput out(s.log);
    s.result = writeSequence(envelope::sampled(design), out, format);
    return s;
}

TEST(Save, WritesEveryFrameOfTheSequenceThenTheEndHeader)
{
    const engine::Design design = testing::shapedDesign(10);
    const envelope::SampledDesign sampled = envelope::sampled(design);

    const Saved saved = save(design);

    EXPECT_EQ(saved.result, "");
    EXPECT_TRUE(saved.log.committed);
    const testing::IldaFile file = testing::readIlda(saved.log.bytes);
    // The streamed message is evaluated only when the check fails, so front() isn't called on an
    // empty list.
    ASSERT_TRUE(file.errors.empty()) << file.errors.front();
    EXPECT_TRUE(file.endHeader);
    ASSERT_EQ(file.frames.size(), 10u);
    std::size_t points = 0;
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        // The frame a playback shows as frame i is the frame the file holds as frame i.
        const auto frame = frameAt(sampled, i);
        const auto& written = file.frames[std::size_t(i - 1)];
        // The file numbers its frames from 0, so frame 1 of the sequence carries number 0.
        EXPECT_EQ(written.number, i - 1);
        EXPECT_EQ(written.total, 10);
        ASSERT_EQ(int(written.records.size()), frame->pointCount());
        // The frame's arrays hold their points from index 1 and the records start at 0, hence j on
        // one side and j - 1 on the other.
        for (int j = 1; j <= frame->pointCount(); ++j) {
            const auto& r = written.records[std::size_t(j - 1)];
            // The panel's centre, 127, becomes 0 and one unit becomes 256, after rounding to whole
            // units. An x of 130 gives 768. The y axis is turned round, so a y of 130 gives -768.
            ASSERT_EQ(r.x, (nearest(frame->x[std::size_t(j)]) - 127) * 256) << j;
            ASSERT_EQ(r.y, (127 - nearest(frame->y[std::size_t(j)])) * 256) << j;
            ASSERT_EQ(r.status, frame->status[std::size_t(j)]) << j;
            ASSERT_EQ(r.color, 0) << j;
        }
        points += written.records.size();
    }
    // Eleven headers of 32 bytes, ten for the frames and one for the end, plus 8 bytes for each
    // record, so nothing else may be in the file.
    EXPECT_EQ(saved.log.bytes.size(), 32 * 11 + 8 * points);
    // The end header is a header with empty number fields, 32 bytes like the others and the last
    // thing in the file.
    const Bytes end(saved.log.bytes.end() - 32, saved.log.bytes.end());
    EXPECT_EQ(end, (Bytes{'I', 'L', 'D', 'A', 0, 0, 0, 0, 'E', 'n', 'd', ' ', 'O', 'f', ' ', 'F',
                          'i', 'l', 'e', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Save, SmallSequenceMatchesTheGoldenFilesOnAnyNumberOfThreads)
{
    const struct {
        IldaFormat format;
        const char* file;
    } kCases[] = {{IldaFormat::Indexed, "export_mixed_small.ild"},
                  {IldaFormat::TrueColor, "export_mixed_small_true_color.ild"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.file);
        const Bytes expected = golden(c.file);
        // Eleven headers and ten frames of 14 records make 352 + 1120 = 1472 bytes, in both
        // formats. Checking the golden file first keeps a damaged or swapped data file from being
        // taken for a fault of the writer.
        ASSERT_EQ(expected.size(), 32u * 11 + 8 * 14 * 10);
        const auto file = testing::readIlda(expected, int(c.format));
        EXPECT_TRUE(file.errors.empty()) << file.errors.front();

        const Saved saved = save(testing::goldenDesign(), c.format);
        EXPECT_EQ(saved.result, "");
        EXPECT_TRUE(saved.log.committed);
        EXPECT_EQ(saved.log.bytes, expected);

        // The job has to reproduce the same golden bytes, with a single thread as well as with
        // several.
        for (unsigned threads : {1u, 3u}) {
            SCOPED_TRACE(::testing::Message() << threads << " threads");
            OutputLog log;
            const auto outcome = testing::runSaveJob(testing::sharedSampled(testing::goldenDesign()),
                                                     testing::memoryOutput(log), c.format, threads);
            EXPECT_TRUE(outcome.finished);
            EXPECT_EQ(outcome.error, "");
            EXPECT_TRUE(log.committed);
            EXPECT_EQ(log.bytes, expected);
        }
    }
}

TEST(Save, TrueColourHoldsTheSequenceOfFormat0InTheColoursOfThePreview)
{
    // Float algorithm: every frame ends with its blanked return path.
    engine::Design design = testing::shapedDesign(10);
    design.color = engine::ColorChoice::Mixed;
    const Saved indexedSave = save(design);
    const Saved trueColourSave = save(design, IldaFormat::TrueColor);

    EXPECT_EQ(trueColourSave.result, "");
    EXPECT_TRUE(trueColourSave.log.committed);
    EXPECT_EQ(trueColourSave.log.bytes.size(), indexedSave.log.bytes.size());
    const auto indexed = testing::readIlda(indexedSave.log.bytes);
    // The reader is told to expect format code 5, the true colour one; the other file is read with
    // the reader's default.
    const auto trueColour = testing::readIlda(trueColourSave.log.bytes, 5);
    ASSERT_TRUE(trueColour.errors.empty()) << trueColour.errors.front();
    ASSERT_TRUE(indexed.errors.empty()) << indexed.errors.front();
    ASSERT_EQ(trueColour.frames.size(), 10u);
    int blanked = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        const auto& a = indexed.frames[i];
        const auto& b = trueColour.frames[i];
        EXPECT_EQ(b.number, a.number);
        EXPECT_EQ(b.total, a.total);
        ASSERT_EQ(b.records.size(), a.records.size());
        for (std::size_t j = 0; j < a.records.size(); ++j) {
            const auto& ra = a.records[j];
            const auto& rb = b.records[j];
            ASSERT_EQ(rb.x, ra.x);
            ASSERT_EQ(rb.y, ra.y);
            ASSERT_EQ(rb.status, ra.status);
            // Bit 64 of the status marks a blanked point. Such a point has to be black in true
            // colour even though its indexed record still carries a palette index; the others get
            // the palette's colour for that index.
            const engine::Rgb expected = (ra.status & 64) ? engine::kBlack : engine::colorOfIldaIndex(ra.color);
            ASSERT_EQ(engine::rgb(rb.red, rb.green, rb.blue), expected) << "frame " << i << " record " << j;
            blanked += (ra.status & 64) ? 1 : 0;
        }
    }
    EXPECT_GT(blanked, 10); // more than the last points: the return paths were there
}

TEST(Save, RoundTripThroughAFileReplacesALongerOlderFile)
{
    const TemporaryFolder folder;
    const auto path = folder.path() / "figure.ild";
    // 5000 bytes are more than the 1472 of the new file, so a save that wrote over the old content
    // without replacing it would leave a tail of x.
    writeFile(path, Bytes(5000, 'x'));
    std::string error;
    auto out = AtomicFiles().open(path.string(), error);
    ASSERT_TRUE(out) << error;

    EXPECT_EQ(writeSequence(envelope::sampled(testing::goldenDesign()), *out), "");
    // Lets go of the output before the file and the folder are looked at.
    out.reset();

    EXPECT_EQ(readFile(path), golden("export_mixed_small.ild"));
    EXPECT_EQ(folder.names(), std::vector<std::string>{"figure.ild"});
}

TEST(Save, TheRecordCountIsTheFramesPointCountHighByteFirst)
{
    // Flat envelopes at step 15: 624 curve points and nine more of the return path.
    const Saved saved = save(engine::Design{});
    ASSERT_GE(saved.log.bytes.size(), 32u);
    // Bytes 24 and 25 hold the count: 2 x 256 + 121 = 633. With the bytes swapped it would read as
    // 30978.
    EXPECT_EQ(saved.log.bytes[24], 2);
    EXPECT_EQ(saved.log.bytes[25], 121);
    const auto file = testing::readIlda(saved.log.bytes);
    EXPECT_TRUE(file.errors.empty());
    ASSERT_EQ(file.frames.size(), 100u);
    EXPECT_EQ(file.frames[0].records.size(), 633u);
}

TEST(Save, MixedColoursRestartInEveryFrame)
{
    engine::Design design;
    design.pointStep = 16; // 585 curve points: the frame computation leaves the cycle at white
    design.color = engine::ColorChoice::Mixed;
    design.frameCount = 10;
    // Guards the test's own setup. Were the cycle back at its start after a frame, carrying it
    // over into the next frame would look the same as restarting it.
    ASSERT_NE(frameAt(envelope::sampled(design), 1)->cyclePositionAfter, 0);

    const auto file = testing::readIlda(save(design).log.bytes);

    EXPECT_TRUE(file.errors.empty());
    ASSERT_EQ(file.frames.size(), 10u);
    // The palette indices of the mixed colours in order, six of them, starting again at record 6.
    const std::uint8_t cycle[] = {0, 24, 40, 56, 16, 48};
    for (const auto& frame : file.frames) {
        // 585 curve points and nine of the return path. The cycle runs on through the return path:
        // the last record, 593, has remainder 5 and so index 48.
        ASSERT_EQ(frame.records.size(), 594u);
        for (std::size_t j = 0; j < frame.records.size(); ++j)
            ASSERT_EQ(frame.records[j].color, cycle[j % 6]) << "frame " << frame.number << " record " << j;
    }
}

// Flat envelopes: every frame is 32 + 8 x 633 = 5096 bytes.
constexpr std::size_t kFlatFrameBytes = 5096;

// A design whose frame 2 (column 100 of 10 frames) leaves the file's coordinates: an amplitude
// row below the panel gives an amplitude far past the figure's reach.
engine::Design overflowingAtFrame2()
{
    engine::Design d;
    d.frameCount = 10;
    // The neighbours at 99 and 101 are back at 52, which confines the spike to column 100. Frame 1
    // before it stays valid, so the save fails in mid-sequence and not at its start.
    d.amplitude = {{2, 52}, {99, 52}, {100, 300}, {101, 52}, {492, 52}};
    return d;
}

// A design whose frame 3 (column 149) has complexity 0, which gives no frame.
engine::Design withoutPointsAtFrame3()
{
    engine::Design d;
    d.frameCount = 10;
    // Confined to one column in the same way, so frames 1 and 2 can still be written before the
    // save fails.
    d.complexity = {{2, 52}, {148, 52}, {149, 104}, {150, 52}, {492, 52}};
    return d;
}

struct FailureCase {
    const char* name;
    engine::Design design;
    IldaFormat format;
    // How many bytes the output takes before a write fails; without a value no write fails.
    std::optional<std::size_t> failAtByte;
    bool failCommit;
    // Compared as exact text, for both the plain writer and the job.
    std::string reason;
};

std::vector<FailureCase> failureCases()
{
    // Flat envelopes give frames of known size, so a failure can be placed by its byte. 2 x 5096 +
    // 40 = 10232 lies in frame 3, just past its header and first record; 10 x 5096 + 4 = 50964
    // lies four bytes into the end header.
    engine::Design flat;
    flat.frameCount = 10;
    engine::Design tooMany = flat;
    tooMany.frameCount = 40000;
    const auto I = IldaFormat::Indexed;
    const auto T = IldaFormat::TrueColor;
    return {
        {"write fails in the first header", flat, I, 10, false, "No space left on device"},
        {"write fails in frame 3", flat, I, 2 * kFlatFrameBytes + 40, false, "No space left on device"},
        {"write fails in the end header", flat, I, 10 * kFlatFrameBytes + 4, false, "No space left on device"},
        {"commit fails", flat, I, std::nullopt, true, "Input/output error"},
        {"point out of range", overflowingAtFrame2(), I, std::nullopt, false,
         "frame 2 has a point outside the range of the file's coordinates"},
        {"frame without points", withoutPointsAtFrame3(), I, std::nullopt, false,
         "frame 3 could not be written (frame 3 has no points)"},
        {"frame count out of range", tooMany, I, std::nullopt, false, "the frame count is out of range"},
        {"true colour, write fails in frame 3", flat, T, 2 * kFlatFrameBytes + 40, false, "No space left on device"},
        {"true colour, point out of range", overflowingAtFrame2(), T, std::nullopt, false,
         "frame 2 has a point outside the range of the file's coordinates"},
    };
}

TEST(SaveFailure, EndsTheSaveUncommittedWithItsReason)
{
    for (const FailureCase& c : failureCases()) {
        SCOPED_TRACE(c.name);
        OutputLog log;
        {
            testing::MemoryOutput out(log, c.failAtByte, c.failCommit);
            EXPECT_EQ(writeSequence(envelope::sampled(c.design), out, c.format), c.reason);
        }
        EXPECT_FALSE(log.committed);
        // Nothing after the failure reaches the output.
        if (c.failAtByte) {
            // The output keeps exactly the bytes up to the failing one. A larger count would mean
            // that the writer went on after the error.
            EXPECT_EQ(log.bytes.size(), *c.failAtByte);
        }
    }
}

// runSaveJob counts the calls of `finished`, and outcome.finished is true only for exactly one.
// The last callback samples the log inside that call, which shows whether the output was already
// destroyed when the reason was reported.
TEST(SaveFailure, TheJobReportsTheSameReasonOnceAndDropsTheOutputBeforeIt)
{
    for (const FailureCase& c : failureCases()) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(::testing::Message() << c.name << ", " << threads << " threads");
            OutputLog log;
            bool droppedBeforeTheReport = false;
            const auto outcome = testing::runSaveJob(
                testing::sharedSampled(c.design), testing::memoryOutput(log, c.failAtByte, c.failCommit), c.format,
                threads, {}, [&] { droppedBeforeTheReport = log.destroyed; });
            EXPECT_TRUE(outcome.finished);
            EXPECT_EQ(outcome.error, c.reason);
            EXPECT_FALSE(log.committed);
            EXPECT_TRUE(droppedBeforeTheReport);
        }
    }
}

TEST(WriteSequence, CommitsOnlyAfterTheEndHeaderInLargeBlocks)
{
    engine::Design design;
    design.frameCount = 400; // about 2 MB
    OutputLog log;
    bool endHeaderBeforeCommit = false;
    // Looks at the log at the moment of the commit, which the log can't tell afterwards: at the
    // end it holds the same bytes whichever came first.
    class CheckingOutput : public testing::MemoryOutput {
    public:
        CheckingOutput(OutputLog& log, bool& checked) : MemoryOutput(log), m_log(log), m_checked(checked) {}
        bool commit() override
        {
            // The range covers bytes 8 to 23 of the last 32, where the end header has its text.
            // The size is tested first because with fewer than 24 bytes the iterators would point
            // before the beginning.
            m_checked = m_log.bytes.size() >= 32
                        && Bytes(m_log.bytes.end() - 24, m_log.bytes.end() - 8)
                               == Bytes{'E', 'n', 'd', ' ', 'O', 'f', ' ', 'F', 'i', 'l', 'e', ' ', ' ', ' ', ' ', ' '};
            return MemoryOutput::commit();
        }

    private:
        OutputLog& m_log;
        bool& m_checked;
    } out(log, endHeaderBeforeCommit);

    EXPECT_EQ(writeSequence(envelope::sampled(design), out), "");

    EXPECT_TRUE(log.committed);
    EXPECT_TRUE(endHeaderBeforeCommit);
    // 401 headers and 400 frames of 633 records make 12832 + 2025600 = 2038432 bytes, a little
    // under two mebibytes. Two blocks would hold that, so the limit of three writes below leaves
    // room for one more.
    EXPECT_EQ(log.bytes.size(), 32u * 401 + 8u * 633 * 400);
    // Blocks of a mebibyte or so, not a write per frame.
    EXPECT_LE(log.writes, 3);
}

} // namespace
} // namespace orvanta::sequence
