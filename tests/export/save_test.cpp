#include "export/save.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/captions.h"
#include "engine/color.h"
#include "engine/colors.h"
#include "engine/pattern_state.h"
#include "export/ilda_writer.h"
#include "tests/export/fake_host.h"
#include "tests/export/sequence_states.h"
#include "tests/support/fakes.h"
#include "tests/support/ilda_reader.h"

namespace orvanta::sequence {
namespace {

using engine::Caption;
using Bytes = std::vector<std::uint8_t>;
using Calls = std::vector<std::string>;

Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string testData(const std::string& name)
{
    return std::string(ORVANTA_DATA_DIR) + "/" + name;
}

int nearest(float v)
{
    return int(std::nearbyint(v));
}

class Save : public ::testing::Test {
protected:
    void save() { VortelSave(*state, form.view, host); }
    testing::IldaFile parsed() const { return testing::readIlda(host.output.bytes); }

    // The small sequence of the golden file: ten frames of 14 points (Integer algorithm,
    // complexity 1, step 30), amplitudes from 45 to 94, mixed colours.
    void useGoldenSetup()
    {
        for (int c = 0; c <= engine::kMaxColumn; ++c) {
            state->AmpSamples[std::size_t(c)] = float(10 + c % 50);
            state->CmpSamples[std::size_t(c)] = 102.0f;
        }
        state->AlgMode = engine::kAlgInteger;
        state->PointStep = 30;
        state->ColorSel = 6;
        state->FrameCount = 10;
    }

    testing::FakeForm form;
    testing::FakeHost host;
    std::unique_ptr<engine::PatternState> state = testing::shapedState();
};

TEST_F(Save, WritesEveryFrameAsComputedThenTheEndHeader)
{
    state->FrameCount = 10;
    auto reference = std::make_unique<engine::PatternState>(*state);

    save();

    EXPECT_TRUE(host.failures.empty());
    EXPECT_TRUE(host.output.committed);
    EXPECT_EQ(host.openedPath, "/home/user/figure.ild");
    EXPECT_EQ(host.output.writes, 11); // one per frame, one for the end header
    Calls expected{"askSavePath", "DisableControlsForSaving", "openOutput"};
    expected.insert(expected.end(), 10, "pumpEvents");
    expected.insert(expected.end(), {"closeOutput", "EnableControls"});
    EXPECT_EQ(host.calls, expected);
    EXPECT_EQ(form.captions.text(Caption::Label10), "10");

    const testing::IldaFile file = parsed();
    EXPECT_TRUE(file.errors.empty()) << file.errors.front();
    EXPECT_TRUE(file.endHeader);
    ASSERT_EQ(file.frames.size(), 10u);
    std::size_t points = 0;
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        reference = testing::frameOf(*reference, i);
        const auto& frame = file.frames[std::size_t(i - 1)];
        EXPECT_EQ(frame.number, i - 1);
        EXPECT_EQ(frame.total, 10);
        ASSERT_EQ(int(frame.records.size()), reference->PointCount);
        for (int j = 1; j <= reference->PointCount; ++j) {
            const auto& r = frame.records[std::size_t(j - 1)];
            ASSERT_EQ(r.x, (nearest(reference->PointX[std::size_t(j)]) - 127) * 256) << j;
            ASSERT_EQ(r.y, (127 - nearest(reference->PointY[std::size_t(j)])) * 256) << j;
            ASSERT_EQ(r.status, reference->PointStatus[std::size_t(j)]) << j;
            ASSERT_EQ(r.color, 0) << j;
        }
        points += frame.records.size();
    }
    EXPECT_EQ(host.output.bytes.size(), 32 * 11 + 8 * points);
    const Bytes end(host.output.bytes.end() - 32, host.output.bytes.end());
    EXPECT_EQ(end, (Bytes{'I', 'L', 'D', 'A', 0, 0, 0, 0, 'E', 'n', 'd', ' ', 'O', 'f', ' ', 'F',
                          'i', 'l', 'e', ' ', ' ', ' ', ' ', ' ', 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Save, SmallSequenceMatchesTheGoldenFile)
{
    useGoldenSetup();
    const Bytes golden = readFile(testData("export_mixed_small.ild"));
    ASSERT_EQ(golden.size(), 32u * 11 + 8 * 14 * 10);

    save();

    EXPECT_TRUE(host.failures.empty());
    EXPECT_EQ(host.output.bytes, golden);
}

TEST_F(Save, SmallSequenceInTrueColourMatchesItsGoldenFile)
{
    useGoldenSetup();
    host.saveFormat = IldaFormat::TrueColor;
    const Bytes golden = readFile(testData("export_mixed_small_true_color.ild"));
    ASSERT_EQ(golden.size(), 32u * 11 + 8 * 14 * 10);

    save();

    EXPECT_TRUE(host.failures.empty());
    EXPECT_TRUE(host.output.committed);
    EXPECT_EQ(host.output.bytes, golden);
    const auto file = testing::readIlda(golden, 5);
    EXPECT_TRUE(file.errors.empty()) << file.errors.front();
}

TEST_F(Save, TrueColourHoldsTheSequenceOfFormat0InTheColoursOfThePreview)
{
    // Float algorithm: every frame ends with its blanked return path.
    state->ColorSel = 6;
    state->FrameCount = 10;
    auto second = std::make_unique<engine::PatternState>(*state);
    save();
    const auto indexed = parsed();
    const Calls indexedCalls = host.calls;

    testing::FakeHost trueColourHost;
    trueColourHost.saveFormat = IldaFormat::TrueColor;
    VortelSave(*second, form.view, trueColourHost);

    EXPECT_TRUE(trueColourHost.failures.empty());
    EXPECT_TRUE(trueColourHost.output.committed);
    EXPECT_EQ(trueColourHost.calls, indexedCalls); // the same lock-out, pumping and output
    EXPECT_EQ(trueColourHost.output.writes, host.output.writes);
    EXPECT_EQ(trueColourHost.output.bytes.size(), host.output.bytes.size());
    const auto trueColour = testing::readIlda(trueColourHost.output.bytes, 5);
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
            const engine::Rgb expected = (ra.status & 64) ? engine::kBlack : engine::colorOfIldaIndex(ra.color);
            ASSERT_EQ(engine::rgb(rb.red, rb.green, rb.blue), expected) << "frame " << i << " record " << j;
            blanked += (ra.status & 64) ? 1 : 0;
        }
    }
    EXPECT_GT(blanked, 10); // more than the last points: the return paths were there
}

TEST_F(Save, RoundTripThroughAFileReplacesALongerOlderFile)
{
    useGoldenSetup();
    std::string path = (std::filesystem::temp_directory_path() / "orvanta-export-XXXXXX").string();
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    {
        std::ofstream older(path, std::ios::binary);
        older << std::string(5000, 'x');
    }
    host.savePath = path;
    host.fileOutput = true;

    save();

    EXPECT_TRUE(host.failures.empty());
    EXPECT_EQ(readFile(path), readFile(testData("export_mixed_small.ild")));
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    std::filesystem::remove(path);
}

TEST_F(Save, AThreeHundredPointFrameCountsItsRecordsAs1And44)
{
    // Float algorithm, step 1, L = 291: 291 curve points, of which the last is replaced by
    // the first of the ten return points.
    state->CmpSamples.fill(float(104.0 - 2.0 * 291.0 / 360.0));
    state->PointStep = 1;
    state->FrameCount = 10;

    save();

    ASSERT_GE(host.output.bytes.size(), 32u);
    EXPECT_EQ(host.output.bytes[24], 1);
    EXPECT_EQ(host.output.bytes[25], 44);
    const auto file = parsed();
    EXPECT_TRUE(file.errors.empty());
    ASSERT_EQ(file.frames.size(), 10u);
    EXPECT_EQ(file.frames[0].records.size(), 300u);
}

TEST_F(Save, MixedColoursRestartInEveryFrame)
{
    state = testing::flatState(form.view);
    state->PointStep = 16; // 585 curve points: the frame computation leaves the cycle at white
    state->ColorSel = 6;
    state->FrameCount = 10;
    ASSERT_NE(testing::frameOf(*state, 1)->CurColor, 0);

    save();

    const auto file = parsed();
    EXPECT_TRUE(file.errors.empty());
    ASSERT_EQ(file.frames.size(), 10u);
    const std::uint8_t cycle[] = {0, 24, 40, 56, 16, 48};
    for (const auto& frame : file.frames) {
        ASSERT_EQ(frame.records.size(), 594u);
        for (std::size_t j = 0; j < frame.records.size(); ++j)
            ASSERT_EQ(frame.records[j].color, cycle[j % 6]) << "frame " << frame.number << " record " << j;
    }
}

TEST_F(Save, AColourChosenDuringTheSaveAppliesFromTheNextFrame)
{
    state->FrameCount = 10;
    host.atPump[3] = [&] { state->ColorSel = 1; };

    save();

    const auto file = parsed();
    ASSERT_EQ(file.frames.size(), 10u);
    for (const auto& frame : file.frames)
        for (const auto& record : frame.records)
            ASSERT_EQ(record.color, frame.number < 2 ? 0 : 24) << frame.number;
}

TEST_F(Save, ARefusedFrameRepeatsThePreviousPointsUnderItsOwnNumber)
{
    state->AlgMode = engine::kAlgInteger;
    state->FrameCount = 10;
    state->CmpSamples.fill(52.0f);
    state->CmpSamples[247] = 103.0f; // frame 5: complexity 0.5, whose integer part is 0

    save();

    const auto file = parsed();
    EXPECT_TRUE(file.errors.empty());
    ASSERT_EQ(file.frames.size(), 10u);
    const auto& before = file.frames[3];
    const auto& refused = file.frames[4];
    EXPECT_EQ(refused.number, 4);
    ASSERT_EQ(refused.records.size(), before.records.size());
    for (std::size_t j = 0; j < before.records.size(); ++j) {
        ASSERT_EQ(refused.records[j].x, before.records[j].x) << j;
        ASSERT_EQ(refused.records[j].y, before.records[j].y) << j;
    }
    const auto& after = file.frames[5];
    bool differs = after.records.size() != before.records.size();
    for (std::size_t j = 0; !differs && j < before.records.size(); ++j)
        differs = after.records[j].x != before.records[j].x || after.records[j].y != before.records[j].y;
    EXPECT_TRUE(differs) << "frame 5 should be computed afresh";
}

TEST_F(Save, CancellingTheDialogDoesNothing)
{
    host.savePath.reset();

    save();

    EXPECT_EQ(host.calls, (Calls{"askSavePath"}));
    EXPECT_TRUE(host.failures.empty());
    EXPECT_EQ(form.captions.count(Caption::Label10), 0);
}

TEST(SaveFailure, EndsTheSaveUncommittedWithOneMessage)
{
    // Flat envelopes: every frame is 32 + 8 x 633 = 5096 bytes.
    constexpr std::size_t kFrameBytes = 5096;
    struct Case {
        const char* name;
        std::function<void(testing::FakeHost&, engine::PatternState&)> setUp;
        std::string reason;
        int pumps;  // frames begun before the save ended
        int writes; // write calls, the failed one included
    };
    const std::vector<Case> cases{
        {"open refused", [](auto& h, auto&) { h.refuseOpen = true; }, "Permission denied", 0, 0},
        {"write fails in the first header", [](auto& h, auto&) { h.failAtByte = 10; },
         "No space left on device", 1, 1},
        {"write fails in frame 3", [](auto& h, auto&) { h.failAtByte = 2 * kFrameBytes + 40; },
         "No space left on device", 3, 3},
        {"write fails in the end header", [](auto& h, auto&) { h.failAtByte = 10 * kFrameBytes + 4; },
         "No space left on device", 10, 11},
        {"commit fails", [](auto& h, auto&) { h.failCommit = true; }, "Input/output error", 10, 11},
        {"window closed", [](auto& h, auto&) { h.atPump[4] = [&h] { h.closing = true; }; },
         "the window was closed before the save finished", 4, 3},
        {"point out of range", [](auto&, auto& s) { s.AmpSamples[100] = -200.0f; },
         "frame 2 has a point outside the range of the file's coordinates", 2, 1},
        {"true colour, write fails in frame 3",
         [](auto& h, auto&) {
             h.saveFormat = IldaFormat::TrueColor;
             h.failAtByte = 2 * kFrameBytes + 40;
         },
         "No space left on device", 3, 3},
        {"true colour, point out of range",
         [](auto& h, auto& s) {
             h.saveFormat = IldaFormat::TrueColor;
             s.AmpSamples[100] = -200.0f;
         },
         "frame 2 has a point outside the range of the file's coordinates", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::FakeForm form;
        testing::FakeHost host;
        auto state = testing::flatState(form.view);
        state->FrameCount = 10;
        c.setUp(host, *state);

        VortelSave(*state, form.view, host);

        EXPECT_FALSE(host.output.committed);
        EXPECT_EQ(host.pumps, c.pumps);
        EXPECT_EQ(host.output.writes, c.writes);
        ASSERT_EQ(host.failures.size(), 1u);
        EXPECT_EQ(host.failures[0], "Could not save \"/home/user/figure.ild\": " + c.reason);
        auto calls = host.lockOutCalls();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[1], "DisableControlsForSaving");
        // The output is given up before the controls come back, and the message comes last.
        const Calls tail(calls.end() - 2, calls.end());
        EXPECT_EQ(tail, (Calls{"EnableControls", "showSaveFailure"}));
        if (c.writes > 0) {
            EXPECT_EQ(calls[calls.size() - 3], "closeOutput");
        }
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "EnableControls"), 1);
    }
}

TEST(WriteSequence, CommitsOnlyAfterTheEndHeader)
{
    testing::FakeForm form;
    testing::FakeHost host;
    auto state = testing::flatState(form.view);
    state->FrameCount = 20;
    testing::OutputLog log;
    Calls calls;
    {
        testing::MemoryOutput out(log, calls, std::nullopt, false);
        EXPECT_EQ(writeSequence(*state, form.view, host, out), "");
        EXPECT_TRUE(log.committed);
    }
    EXPECT_EQ(log.writes, 21);
    EXPECT_EQ(log.bytes.size(), 32u * 21 + 8u * 633 * 20);
    EXPECT_TRUE(host.lockOutCalls().empty()); // the lock-out belongs to the caller
}

} // namespace
} // namespace orvanta::sequence
