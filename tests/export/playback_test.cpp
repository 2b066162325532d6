/*
 * Runs the preview loop against a fake form and host and checks what it draws, shows and calls. A
 * click enters the loop and returns when playback is over, so tests act in the middle through
 * hooks that the host runs at its n-th event pump. The frame label is set before the pump and the
 * frame is drawn after it, so a hook at pump n sees n - 1 frames drawn and can still change frame
 * n.
 */
#include "export/playback.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/color.h"
#include "engine/pattern_state.h"
#include "tests/export/fake_host.h"
#include "tests/export/sequence_states.h"
#include "tests/support/fakes.h"

namespace orvanta::sequence {
namespace {

using testing::Caption;
using testing::SurfaceOp;

using Calls = std::vector<std::string>;

// The lines of the k-th frame drawn on the preview (1-based), found by its clear.
std::vector<SurfaceOp> linesOfFrame(const testing::RecordingSurface& preview, int k)
{
    std::vector<SurfaceOp> lines;
    // Counting starts at 0, so anything drawn before the first clear belongs to no frame that a
    // caller can ask for.
    int frame = 0;
    for (const auto& op : preview.ops) {
        if (op.kind == SurfaceOp::Clear)
            ++frame;
        else if (frame == k && op.kind == SurfaceOp::LineWithColor)
            lines.push_back(op);
    }
    return lines;
}

// An ASSERT in here leaves only this helper, and the calling test goes on. The loop includes index
// PointCount, as index 0 holds a point of its own before the counted ones.
void expectSamePoints(const engine::PatternState& actual, const engine::PatternState& expected)
{
    ASSERT_EQ(actual.PointCount, expected.PointCount);
    for (int j = 0; j <= expected.PointCount; ++j) {
        ASSERT_EQ(actual.PointX[std::size_t(j)], expected.PointX[std::size_t(j)]) << j;
        ASSERT_EQ(actual.PointY[std::size_t(j)], expected.PointY[std::size_t(j)]) << j;
        ASSERT_EQ(actual.PointStatus[std::size_t(j)], expected.PointStatus[std::size_t(j)]) << j;
    }
}

class Playback : public ::testing::Test {
protected:
    // The same click starts a run and, from inside a pump, stops it.
    void click() { cmdPreviewClick(*state, form.view, host); }
    int framesDrawn() const { return int(form.preview.opsOf(SurfaceOp::Clear).size()); }

    testing::FakeForm form;
    // The host is built from the form, so the form has to be declared first.
    testing::FakeHost host{form};
    std::unique_ptr<engine::PatternState> state = testing::shapedState();
};

TEST_F(Playback, RunsEveryFrameAndComesBackIdle)
{
    state = testing::flatState(form.view);
    state->FrameCount = 10;
    bool playingInside = false;
    std::string captionInside;
    host.atPump[1] = [&] {
        playingInside = state->Playing == engine::kTrue;
        captionInside = form.captions.text(Caption::cmdPreview);
    };

    click();

    EXPECT_TRUE(playingInside);
    EXPECT_EQ(captionInside, "Stop");
    EXPECT_EQ(form.captions.text(Caption::Label10), "10");
    // Ten writes for ten frames: the label is set once a frame.
    EXPECT_EQ(form.captions.count(Caption::Label10), 10);
    EXPECT_EQ(form.captions.text(Caption::cmdPreview), "Preview");
    EXPECT_EQ(form.captions.text(Caption::Label9), "633");
    EXPECT_EQ(state->Playing, engine::kFalse);
    EXPECT_EQ(framesDrawn(), 10);
    Calls expected{"DisableControlsForPreview"};
    expected.insert(expected.end(), 10, "pumpEvents");
    expected.push_back("EnableControls");
    EXPECT_EQ(host.calls, expected);
}

TEST_F(Playback, StopDuringFrame40LeavesFrame40AndLabelOne)
{
    state->FrameCount = 100;
    const auto frame40 = testing::frameOf(*state, 40);
    // If both frames had the same point count, the Label9 check below could not tell frame 40 from
    // the nested run's frame 1.
    ASSERT_NE(frame40->PointCount, testing::frameOf(*state, 1)->PointCount);
    host.atPump[40] = [&] {
        EXPECT_EQ(form.captions.text(Caption::Label10), "40");
        click();
    };

    click();

    expectSamePoints(*state, *frame40);
    EXPECT_EQ(form.captions.text(Caption::Label9), std::to_string(frame40->PointCount));
    // The nested run wrote 1 here after the outer run had written 40, and the outer run draws its
    // frame without setting the label again.
    EXPECT_EQ(form.captions.text(Caption::Label10), "1");
    EXPECT_EQ(form.captions.text(Caption::cmdPreview), "Preview");
    EXPECT_EQ(state->Playing, engine::kFalse);
    // Frames 1..39, the nested run's frame 1, then frame 40.
    EXPECT_EQ(framesDrawn(), 41);
    EXPECT_EQ(host.pumps, 41);
    // The nested click locks and unlocks the controls itself, inside the outer pair, so each call
    // appears twice.
    EXPECT_EQ(host.lockOutCalls(), (Calls{"DisableControlsForPreview", "DisableControlsForPreview",
                                          "EnableControls", "EnableControls"}));
    EXPECT_EQ(host.calls.back(), "EnableControls");
}

TEST_F(Playback, ChangesMadeBetweenFramesApplyFromTheNextFrame)
{
    state->FrameCount = 10;
    host.atPump[6] = [&] {
        state->Factor1 = 1.5;
        state->ColorSel = 1;
    };

    click();

    for (const auto& line : linesOfFrame(form.preview, 5))
        ASSERT_EQ(line.color, engine::kRed);
    const auto frame6Lines = linesOfFrame(form.preview, 6);
    // Without this an empty list would let the colour loop pass with nothing checked.
    ASSERT_FALSE(frame6Lines.empty());
    for (const auto& line : frame6Lines)
        ASSERT_EQ(line.color, engine::kGreen);

    // The run has already left Factor1 at 1.5 in the state. The copy set back to 1.0 shows that
    // the factor does move a point of frame 10, so the final comparison means something.
    auto changed = std::make_unique<engine::PatternState>(*state);
    changed->Factor1 = 1.5;
    auto unchanged = std::make_unique<engine::PatternState>(*state);
    unchanged->Factor1 = 1.0;
    EXPECT_NE(testing::frameOf(*unchanged, 10)->PointX[5], state->PointX[5]);
    expectSamePoints(*state, *testing::frameOf(*changed, 10));
}

TEST_F(Playback, ClosingTheWindowEndsAfterTheCurrentFrame)
{
    state->FrameCount = 100;
    // Set at the third pump, before frame 3 is drawn: that frame is still finished, and the
    // controls are enabled as after a normal end.
    host.atPump[3] = [&] { host.closing = true; };

    click();

    EXPECT_EQ(framesDrawn(), 3);
    EXPECT_EQ(host.pumps, 3);
    expectSamePoints(*state, *testing::frameOf(*state, 3));
    EXPECT_EQ(form.captions.text(Caption::Label10), "3");
    EXPECT_EQ(form.captions.text(Caption::cmdPreview), "Preview");
    EXPECT_EQ(state->Playing, engine::kFalse);
    EXPECT_EQ(host.calls.back(), "EnableControls");
}

} // namespace
} // namespace orvanta::sequence
