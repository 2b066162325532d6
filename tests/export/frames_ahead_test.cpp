#include "export/frames_ahead.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/colors.h"
#include "engine/pattern_state.h"
#include "export/save.h"
#include "tests/export/fake_host.h"
#include "tests/export/sequence_states.h"
#include "tests/support/fakes.h"
#include "tests/support/ilda_reader.h"

namespace orvanta::sequence {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Change = std::function<void(engine::PatternState&)>;

// Keeps everything written, committed or not.
class KeptOutput : public OutputFile {
public:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        bytes.insert(bytes.end(), data, data + size);
        return true;
    }
    bool commit() override { return true; }
    std::string errorString() const override { return {}; }
    Bytes bytes;
};

// Everything a save leaves behind that a user or the next frame could see.
struct SaveOutcome {
    std::string result;
    Bytes bytes;
    std::vector<testing::SurfaceOp> previewOps;
    std::string pointsCaption;
    int framesShown = 0;
    std::unique_ptr<engine::PatternState> state;
};

struct SaveCase {
    const char* name;
    Change setup;
    std::map<int, Change> changes; // made inside event pumping number k, before frame k
    std::string result = {};       // what the save reports
};

void PrintTo(const SaveCase& c, std::ostream* os)
{
    *os << c.name;
}

SaveOutcome saveWith(const SaveCase& c, unsigned threads, IldaFormat format)
{
    testing::FakeForm form;
    testing::FakeHost host{form};
    SaveOutcome outcome;
    outcome.state = testing::shapedState();
    engine::PatternState& state = *outcome.state;
    state.FrameCount = 60;
    if (c.setup)
        c.setup(state);
    for (const auto& [k, change] : c.changes) {
        host.atPump[k] = [&state, change] {
            change(state);
            // Time for the workers to fill the frames ahead, which the change must drop.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
    }
    KeptOutput out;
    outcome.result = writeSequence(state, form.view, host, out, format, threads);
    outcome.bytes = std::move(out.bytes);
    outcome.previewOps = form.preview.ops;
    outcome.pointsCaption = form.captions.text(testing::Caption::Label9);
    outcome.framesShown = form.captions.count(testing::Caption::Label9);
    return outcome;
}

void colour(engine::PatternState& s, std::uint8_t code)
{
    s.ColorSel = code;
}

// The envelope samples as a preset leaves them: a flat amplitude and one complexity.
void preset(engine::PatternState& s, float amplitudeRow, float complexityRow)
{
    s.AmpSamples.fill(amplitudeRow);
    s.CmpSamples.fill(complexityRow);
}

const std::vector<SaveCase>& cases()
{
    using S = engine::PatternState;
    static const std::vector<SaveCase> list{
        {"NoChanges", nullptr, {}},
        {"ColourChoices", nullptr,
         {{3, [](S& s) { colour(s, engine::kColorMixed); }}, {20, [](S& s) { colour(s, 2); }},
          {21, [](S& s) { colour(s, engine::kColorMixed); }}}},
        {"FactorsAndShowPoints", nullptr,
         {{2, [](S& s) { s.Factor1 = 0.62; }}, {9, [](S& s) { s.ShowPoints = engine::kTrue; }},
          {10, [](S& s) { s.Factor2 = -1.84; }}, {40, [](S& s) { s.ShowPoints = engine::kFalse; }}}},
        {"PresetsAndAlgorithm", nullptr,
         {{5, [](S& s) { preset(s, 14, 3); }}, {6, [](S& s) { s.AlgMode = engine::kAlgInteger; }},
          {33, [](S& s) { preset(s, 60, 40); }}, {34, [](S& s) { s.PointStep = 4; }}}},
        {"EveryFrameChanges", nullptr,
         [] {
             std::map<int, Change> every;
             for (int k = 1; k <= 60; ++k)
                 every[k] = [k](S& s) { s.Factor1 = 1.0 + 0.02 * (k % 7); };
             return every;
         }()},
        // Frame 25's column gives complexity 0.5 and is refused: the frame before repeats,
        // coloured as the colour choice stands at frame 25.
        {"RefusedFrameAfterAColourChange",
         [](S& s) {
             s.AlgMode = engine::kAlgInteger;
             s.CmpSamples[frameColumn(25, 60.0f)] = 103.0f;
         },
         {{25, [](S& s) { colour(s, engine::kColorMixed); }}}},
        // Frame 12's complexity gives no curve point, so its closing reads the frame before it.
        {"FrameWithoutCurvePoints",
         [](S& s) {
             s.CmpSamples[frameColumn(12, 60.0f)] = 103.999f;
             s.CmpSamples[frameColumn(40, 60.0f)] = 103.999f;
         },
         {{40, [](S& s) { s.AlgMode = engine::kAlgInteger; s.CmpSamples[frameColumn(40, 60.0f)] = 106.0f; }}}},
        // A colour code past the list keeps drawing in the colour the state holds.
        {"ColourCodeOutsideTheList", [](S& s) { s.ColorSel = 9; s.DrawColor = engine::kYellow; },
         {{30, [](S& s) { s.DrawColor = engine::kGreen; }}}},
        // A point outside the file's range ends the save at frame 31 with the same message.
        {"PointOutsideTheRange", nullptr, {{31, [](S& s) { s.AmpSamples.fill(-200.0f); }}},
         "frame 31 has a point outside the range of the file's coordinates"},
    };
    return list;
}

class ThreadedSave : public ::testing::TestWithParam<SaveCase> {};

TEST_P(ThreadedSave, EqualsTheSaveOnOneThread)
{
    for (IldaFormat format : {IldaFormat::Indexed, IldaFormat::TrueColor})
    for (unsigned threads : {2u, 3u, 8u}) {
        SCOPED_TRACE(::testing::Message() << "format " << int(format) << ", " << threads << " threads");
        const SaveOutcome one = saveWith(GetParam(), 1, format);
        EXPECT_EQ(one.result, GetParam().result);
        const auto file = testing::readIlda(one.bytes, int(format));
        if (one.result.empty()) {
            ASSERT_TRUE(file.errors.empty()) << file.errors.front();
            ASSERT_EQ(file.frames.size(), 60u);
        }
        const SaveOutcome many = saveWith(GetParam(), threads, format);
        EXPECT_EQ(many.result, one.result);
        ASSERT_EQ(many.bytes.size(), one.bytes.size());
        EXPECT_TRUE(many.bytes == one.bytes) << "the files differ";
        EXPECT_EQ(many.framesShown, one.framesShown);
        EXPECT_EQ(many.pointsCaption, one.pointsCaption);
        ASSERT_EQ(many.previewOps.size(), one.previewOps.size());
        for (std::size_t k = 0; k < one.previewOps.size(); ++k) {
            const auto& a = many.previewOps[k];
            const auto& b = one.previewOps[k];
            ASSERT_TRUE(a.kind == b.kind && a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2
                        && a.color == b.color && a.width == b.width)
                << "preview operation " << k;
        }
        EXPECT_EQ(many.state->PointCount, one.state->PointCount);
        EXPECT_EQ(many.state->PointX, one.state->PointX);
        EXPECT_EQ(many.state->PointY, one.state->PointY);
        EXPECT_EQ(many.state->PointStatus, one.state->PointStatus);
        EXPECT_EQ(many.state->CurColor, one.state->CurColor);
        EXPECT_EQ(many.state->DrawColor, one.state->DrawColor);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ThreadedSave, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The frames the file gets are the frames the state gives at the moment each is written: frames
// computed ahead from the state before a change are never written.
TEST(FramesAhead, DropsWhatWasComputedFromOlderInputs)
{
    auto before = testing::shapedState();
    before->FrameCount = 40;
    auto after = std::make_shared<engine::PatternState>(*before);
    after->Factor1 = 0.5;
    FramesAhead ahead(4, IldaFormat::Indexed);
    ahead.restart(std::make_shared<const engine::PatternState>(*before), 1, 40);
    for (std::int32_t i = 1; i <= 10; ++i)
        ASSERT_EQ(ahead.take(i).bytes, computeSequenceFrame(*before, i).bytes) << i;
    std::this_thread::sleep_for(std::chrono::milliseconds(5)); // frames 11.. are ready by now
    ahead.restart(after, 11, 40);
    for (std::int32_t i = 11; i <= 40; ++i)
        ASSERT_EQ(ahead.take(i).bytes, computeSequenceFrame(*after, i).bytes) << i;
}

TEST(FramesAhead, SameFramesComparesWhatDecidesTheFrames)
{
    const auto base = testing::shapedState();
    EXPECT_TRUE(sameFrames(*base, *base));
    const std::vector<std::pair<const char*, Change>> decisive{
        {"FrameCount", [](auto& s) { s.FrameCount = 200; }},
        {"PointStep", [](auto& s) { s.PointStep = 3; }},
        {"AlgMode", [](auto& s) { s.AlgMode = engine::kAlgInteger; }},
        {"Factor1", [](auto& s) { s.Factor1 = 0.98; }},
        {"Factor2", [](auto& s) { s.Factor2 = 0.98; }},
        {"ColorSel", [](auto& s) { s.ColorSel = 4; }},
        {"ShowPoints", [](auto& s) { s.ShowPoints = engine::kTrue; }},
        {"AmpSamples", [](auto& s) { s.AmpSamples[300] += 1.0f; }},
        {"CmpSamples", [](auto& s) { s.CmpSamples[3] += 0.5f; }},
        {"DrawColorOfACodePastTheList", [](auto& s) { s.ColorSel = 7; }},
    };
    for (const auto& [name, change] : decisive) {
        auto changed = std::make_unique<engine::PatternState>(*base);
        change(*changed);
        if (std::string(name) == "DrawColorOfACodePastTheList") {
            auto other = std::make_unique<engine::PatternState>(*changed);
            other->DrawColor = engine::kBlue;
            EXPECT_FALSE(sameFrames(*changed, *other)) << name;
            continue;
        }
        EXPECT_FALSE(sameFrames(*base, *changed)) << name;
    }
    // What a frame leaves behind, and the preview colour a code 0..6 sets anyway, decide nothing.
    auto changed = std::make_unique<engine::PatternState>(*base);
    changed->PointCount = 5;
    changed->PointX[3] = 1.0f;
    changed->CurColor = 4;
    changed->DrawColor = engine::kMagenta;
    EXPECT_TRUE(sameFrames(*base, *changed));
    // Any true show-points value shows the points.
    base->ShowPoints = engine::kTrue;
    changed->ShowPoints = 1;
    EXPECT_TRUE(sameFrames(*base, *changed));
}

} // namespace
} // namespace orvanta::sequence
