/*
 * Checks both directions of the OSC control: messages turned into commands by translateOscMessage,
 * and current values turned into messages by oscFeedback. A translation ends in one of three ways:
 * with a command, with a refusal that carries its reason, or with neither when a button is let go.
 * Feedback is built by comparing the current values with those last sent, and comes in a fixed
 * order that some tests index into. The last test closes the circle by feeding the feedback back
 * into the translator.
 */
#include "export/osc_commands.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/limits.h"
#include "envelope/presets.h"

namespace orvanta::sequence {
namespace {

namespace limits = engine::limits;
using envelope::Envelope;

// Puts the common prefix before the control, so "factor1" becomes "/orvanta/factor1". Addresses
// without that prefix have to go to translateOscMessage directly.
OscTranslation translate(std::string control, std::vector<OscArgument> arguments = {})
{
    return translateOscMessage({"/orvanta/" + control, std::move(arguments)});
}

TEST(OscCommands, EachAddressGivesItsCommand)
{
    // Factors are stored in fiftieths: 1.52 * 50 = 76, and true counts as 1, giving 50. A
    // normalized factor n gives -200 + 700 * n, so 0.125 lands on -112.5 and goes to the even
    // -112. A normalized point step gives 1 + 29 * n, so 0.5 lands on 15.5 and goes to 16. Names
    // match in either case, and a preset becomes its index in the preset list.
    const std::vector<std::tuple<std::string, std::vector<OscArgument>, OscCommand>> cases{
        {"preset", {std::string("Vertical Wave")}, OscPreset{2}},
        {"preset", {std::string("horizontal WAVE")}, OscPreset{3}},
        {"preset", {std::string("quellin")}, OscPreset{5}},
        {"algorithm", {std::string("Integer")}, OscAlgorithm{engine::Algorithm::Integer}},
        {"algorithm", {std::string("float")}, OscAlgorithm{engine::Algorithm::Float}},
        {"color", {std::string("MIXED")}, OscColor{engine::ColorChoice::Mixed}},
        {"color", {std::string("magenta")}, OscColor{engine::ColorChoice::Magenta}},
        {"showPoints", {std::int32_t(1)}, OscShowPoints{true}},
        {"showPoints", {0.0f}, OscShowPoints{false}},
        {"showPoints", {true}, OscShowPoints{true}},
        {"showPoints", {false}, OscShowPoints{false}},
        {"factor1", {1.52f}, OscFactor{DivisionFactor::First, 76}},
        {"factor2", {-4.0f}, OscFactor{DivisionFactor::Second, -200}},
        {"factor2", {std::int32_t(10)}, OscFactor{DivisionFactor::Second, 500}},
        {"factor1", {true}, OscFactor{DivisionFactor::First, 50}},
        {"factor1", {-1.5}, OscFactor{DivisionFactor::First, -75}},
        // Exact halves of a step go to the even fiftieth.
        {"factor1", {0.25f}, OscFactor{DivisionFactor::First, 12}},
        {"factor1", {0.75f}, OscFactor{DivisionFactor::First, 38}},
        {"factor1", {-0.25f}, OscFactor{DivisionFactor::First, -12}},
        {"factor1", {0.01}, OscFactor{DivisionFactor::First, 0}},
        {"factor1", {0.03}, OscFactor{DivisionFactor::First, 2}},
        {"factor1/normalized", {0.0f}, OscFactor{DivisionFactor::First, -200}},
        {"factor1/normalized", {1.0f}, OscFactor{DivisionFactor::First, 500}},
        {"factor2/normalized", {0.125f}, OscFactor{DivisionFactor::Second, -112}}, // -112.5
        {"factor2/normalized", {0.375f}, OscFactor{DivisionFactor::Second, 62}},   // 62.5
        {"factor1/normalized", {false}, OscFactor{DivisionFactor::First, -200}},
        {"pointStep", {std::int32_t(30)}, OscPointStep{30}},
        {"pointStep", {5.0f}, OscPointStep{5}},
        {"pointStep", {std::int64_t(1)}, OscPointStep{1}},
        {"pointStep/normalized", {0.0f}, OscPointStep{1}},
        {"pointStep/normalized", {1.0f}, OscPointStep{30}},
        {"pointStep/normalized", {0.5f}, OscPointStep{16}}, // 15.5
        {"frames", {std::int32_t(10)}, OscFrameCount{10}},
        {"frames", {90.0f}, OscFrameCount{90}},
        {"frames", {std::int32_t(100)}, OscFrameCount{100}},
        {"frames", {std::int32_t(32000)}, OscFrameCount{32000}},
        {"amplitude", {std::int32_t(2), std::int32_t(0)}, OscPanelPress{Envelope::Amplitude, 2, 0}},
        {"complexity", {492.0f, 102.0f}, OscPanelPress{Envelope::Complexity, 492, 102}},
        {"play", {std::int32_t(1)}, OscPlay{true}},
        {"play", {0.0f}, OscPlay{false}},
        {"frame", {std::int32_t(1)}, OscShowFrame{1}},
        {"frame", {32000.0f}, OscShowFrame{32000}},
        {"undo", {}, OscUndo{}},
        {"redo", {1.0f}, OscRedo{}},
        {"blackout", {OscImpulse{}}, OscBlackout{}},
        {"refresh", {true}, OscRefresh{}},
    };
    for (const auto& [control, arguments, expected] : cases) {
        const OscTranslation t = translate(control, arguments);
        EXPECT_FALSE(t.isRefused()) << control << ": " << t.refusal;
        // Has to stop the test on failure, since the next line dereferences the command.
        ASSERT_TRUE(t.command) << control;
        EXPECT_EQ(*t.command, expected) << control;
    }
}

// A push button commonly sends 1 when pressed and 0 when let go. The zero must neither run the
// command a second time nor count as an error, so both the command and the refusal stay empty.
TEST(OscCommands, ABareCommandLetGoDoesNothing)
{
    for (const char* control : {"undo", "redo", "blackout", "refresh"}) {
        for (const OscArgument& release : {OscArgument(0.0f), OscArgument(std::int32_t(0)), OscArgument(false)}) {
            const OscTranslation t = translate(control, {release});
            EXPECT_FALSE(t.command) << control;
            EXPECT_FALSE(t.isRefused()) << control;
        }
    }
}

TEST(OscCommands, WrongMessagesAreRefusedWithAReason)
{
    // NaN compares false with both ends of a range, so a check that only looks for values below or
    // above it would let NaN through. Infinity is caught by the upper bound.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Plain values must be whole where a whole number is asked for: pointStep 5.5 is refused, not
    // rounded, although a normalized position is rounded. Frame counts between 90 and 100 belong
    // to neither scale, so 95 fails, and so does 150, which is no full hundred. Panel presses run
    // over 2..492 across and 0..102 down, with the values just outside listed here and the corners
    // accepted in the table above. A preset's number does not stand in for its name.
    const std::vector<std::tuple<std::string, std::vector<OscArgument>>> cases{
        // Unknown addresses; addresses are matched exactly.
        {"", {}},
        {"Factor1", {1.0f}},
        {"factor3", {1.0f}},
        {"frames/normalized", {0.5f}},
        {"factor1/normalized/x", {0.5f}},
        {"factor1/", {1.0f}},
        // Names.
        {"preset", {std::string("Vertical  Wave")}},
        {"preset", {std::string("")}},
        {"preset", {std::int32_t(2)}},
        {"color", {std::string("Mixed    Colors")}}, // the list's caption, not the design file's word
        {"color", {std::string("red"), std::string("red")}},
        {"algorithm", {}},
        // Wrong types or counts.
        {"factor1", {std::string("1.5")}},
        {"factor1", {}},
        {"factor1", {1.0f, 2.0f}},
        {"factor1", {OscNil{}}},
        {"factor1", {OscBlob{{1, 2, 3, 4}}}},
        {"amplitude", {std::int32_t(100)}},
        {"amplitude", {std::int32_t(100), std::string("50")}},
        {"undo", {std::string("now")}},
        {"undo", {1.0f, 1.0f}},
        // Values out of range or not whole.
        {"factor1", {-4.01f}},
        {"factor2", {10.01f}},
        {"factor1", {nan}},
        {"factor1", {inf}},
        {"factor1/normalized", {1.001f}},
        {"factor1/normalized", {-0.001f}},
        {"factor1/normalized", {nan}},
        {"pointStep", {std::int32_t(0)}},
        {"pointStep", {std::int32_t(31)}},
        {"pointStep", {5.5f}},
        {"pointStep/normalized", {2.0f}},
        {"showPoints", {std::int32_t(2)}},
        {"showPoints", {0.5f}},
        {"frames", {std::int32_t(95)}},
        {"frames", {std::int32_t(150)}},
        {"frames", {std::int32_t(0)}},
        {"frames", {std::int32_t(32100)}},
        {"frames", {std::int64_t(1) << 40}},
        {"amplitude", {std::int32_t(1), std::int32_t(50)}},
        {"amplitude", {std::int32_t(493), std::int32_t(50)}},
        {"complexity", {std::int32_t(100), std::int32_t(-1)}},
        {"complexity", {std::int32_t(100), std::int32_t(103)}},
        {"complexity", {100.5f, 50.0f}},
        {"play", {std::int32_t(2)}},
        {"play", {-1.0f}},
        {"frame", {std::int32_t(0)}},
        {"frame", {std::int32_t(32001)}},
        {"frame", {2.5f}},
        {"undo", {nan}},
    };
    for (const auto& [control, arguments] : cases) {
        const OscTranslation t = translate(control, arguments);
        EXPECT_FALSE(t.command) << control;
        EXPECT_TRUE(t.isRefused()) << control;
        // The reason opens with the full address, so whoever reads it can tell which message was
        // refused.
        EXPECT_TRUE(t.refusal.starts_with("/orvanta/" + control + ": ")) << t.refusal;
    }
    // The prefix counts only with its closing slash: "/orvantafactor1" is as foreign as
    // "/other/factor1". Just the refusal is checked here, not its wording.
    for (const char* address : {"/orvanta", "/orvantafactor1", "/other/factor1", "factor1", ""}) {
        const OscTranslation t = translateOscMessage({address, {1.0f}});
        EXPECT_FALSE(t.command) << address;
        EXPECT_TRUE(t.isRefused()) << address;
    }
}

TEST(OscCommands, TheReasonNamesTheValue)
{
    // The reason gives the accepted range and then the value as it came, so a wrong number can be
    // recognised at the sender.
    EXPECT_EQ(translate("pointStep", {std::int32_t(31)}).refusal, "/orvanta/pointStep: takes a whole number 1..30, not 31");
    EXPECT_EQ(translate("frames", {std::int32_t(150)}).refusal,
              "/orvanta/frames: takes 10..90 in tens or 100..32000 in hundreds, not 150");
    EXPECT_EQ(translate("factor1", {12.5f}).refusal, "/orvanta/factor1: takes a factor -4..10, not 12.5");
    EXPECT_EQ(translate("undo", {std::string("now")}).refusal, "/orvanta/undo: takes no argument or one number");
    EXPECT_EQ(translate("color", {std::string("ultraviolet")}).refusal,
              "/orvanta/color: does not know \"ultraviolet\" (knows red, green, blue, white, yellow, magenta, mixed)");
    // A long text is quoted in part.
    const std::string reason = translateOscMessage({"/orvanta/" + std::string(5000, 'x'), {}}).refusal;
    EXPECT_EQ(reason, "/orvanta/" + std::string(31, 'x') + "...: unknown address");
}

// A full set of values for the feedback tests. The scrolls are in fiftieths, so -75 stands for the
// factor -1.5 and 76 for 1.52.
OscValues someValues()
{
    OscValues v;
    v.preset = "Vertical Wave";
    v.algorithm = engine::Algorithm::Integer;
    v.color = engine::ColorChoice::Mixed;
    v.showPoints = true;
    v.factor1Scroll = -75;
    v.factor2Scroll = 76;
    v.pointStep = 2;
    v.frames = 3200;
    v.points = 181;
    v.frameNumber = 0;
    return v;
}

TEST(OscFeedback, EveryValueWhenNoneWasSent)
{
    // The comparison covers order and argument types as well as values. Both factors and the point
    // step go out twice, plain and normalized: (-75 + 200) / 700 = 125 / 700, (76 + 200) / 700 =
    // 276 / 700 and (2 - 1) / 29. A flag travels as the integer 1, algorithm and colour as
    // lower-case words. The frame number is sent although it is 0, since with nothing sent before
    // there is no value to leave out.
    const std::vector<OscMessage> expected{
        {"/orvanta/preset", {std::string("Vertical Wave")}},
        {"/orvanta/algorithm", {std::string("integer")}},
        {"/orvanta/color", {std::string("mixed")}},
        {"/orvanta/showPoints", {std::int32_t(1)}},
        {"/orvanta/factor1", {-1.5f}},
        {"/orvanta/factor1/normalized", {float(125) / 700.0f}},
        {"/orvanta/factor2", {1.52f}},
        {"/orvanta/factor2/normalized", {float(276) / 700.0f}},
        {"/orvanta/pointStep", {std::int32_t(2)}},
        {"/orvanta/pointStep/normalized", {1.0f / 29.0f}},
        {"/orvanta/frames", {std::int32_t(3200)}},
        {"/orvanta/points", {std::int32_t(181)}},
        {"/orvanta/frameNumber", {std::int32_t(0)}},
    };
    EXPECT_EQ(oscFeedback(someValues(), std::nullopt), expected);
}

TEST(OscFeedback, OnlyWhatChangedSinceTheLastSent)
{
    const OscValues last = someValues();
    // With equal values there is nothing to send, so a caller may ask again and again without
    // flooding the controller.
    EXPECT_TRUE(oscFeedback(last, last).empty());

    // Three changed fields give four messages, because the new factor goes out on both of its
    // addresses: -200 is the factor -4 and the normalized position 0. The untouched values stay
    // silent, and the order is that of the full list.
    OscValues now = last;
    now.preset = "";
    now.factor2Scroll = -200;
    now.frameNumber = 17;
    const std::vector<OscMessage> expected{
        {"/orvanta/preset", {std::string("")}},
        {"/orvanta/factor2", {-4.0f}},
        {"/orvanta/factor2/normalized", {0.0f}},
        {"/orvanta/frameNumber", {std::int32_t(17)}},
    };
    EXPECT_EQ(oscFeedback(now, last), expected);
}

// What a controller sends back of a value it was told, on either address, gives the same value.
TEST(OscFeedback, EveryValueSentComesBackAsItself)
{
    OscValues v = someValues();
    // Runs through the whole range because a float can't hold most fiftieths or seven-hundredths
    // exactly. Rounding to the nearest step has to undo that: 76 goes out as 1.52, whose float
    // times 50 is only close to 76, and must come back as 76. An error here would make a control
    // creep each time a controller echoes it.
    for (int scroll = limits::kFactorScrollMin; scroll <= limits::kFactorScrollMax; ++scroll) {
        v.factor1Scroll = std::int16_t(scroll);
        for (const OscMessage& m : oscFeedback(v, std::nullopt)) {
            // The prefix test lets through the plain and the normalized address and leaves out the
            // second factor.
            if (!m.address.starts_with("/orvanta/factor1"))
                continue;
            const OscTranslation t = translateOscMessage(m);
            ASSERT_TRUE(t.command) << m.address << " " << scroll << " " << t.refusal;
            EXPECT_EQ(*t.command, OscCommand(OscFactor{DivisionFactor::First, std::int16_t(scroll)})) << m.address;
        }
    }
    // The same for the point step, where the normalized position is (step - 1) / 29: step 2 goes
    // out as 1 / 29 and must return as 2, not slip to a neighbour.
    for (int step = limits::kMinPointStep; step <= limits::kMaxPointStep; ++step) {
        v.pointStep = std::uint8_t(step);
        for (const OscMessage& m : oscFeedback(v, std::nullopt)) {
            if (!m.address.starts_with("/orvanta/pointStep"))
                continue;
            const OscTranslation t = translateOscMessage(m);
            ASSERT_TRUE(t.command) << m.address << " " << step;
            EXPECT_EQ(*t.command, OscCommand(OscPointStep{std::uint8_t(step)})) << m.address;
        }
    }
    for (std::size_t i = 0; i < envelope::presets().size(); ++i) {
        v.preset = envelope::presets()[i].name;
        // The preset's name is the first message of a full feedback.
        const OscTranslation t = translateOscMessage(oscFeedback(v, std::nullopt).front());
        // Compares whole optionals, so a refusal shows as a plain mismatch and nothing empty is
        // dereferenced. The index only comes back if no earlier preset has the same name, upper
        // and lower case taken as equal.
        EXPECT_EQ(t.command, std::optional<OscCommand>(OscPreset{i}));
    }
    // The codes count from 0 to the size of the key table, so the values of ColorChoice have to
    // run without gaps. A colour that can be sent but not understood would fail here.
    for (std::uint8_t code = 0; code < limits::kColorKeys.size(); ++code) {
        v.color = engine::ColorChoice(code);
        // Index 2 is the colour's place in a full feedback, after preset and algorithm. A message
        // put in before it would shift this index and the one used for the algorithm below.
        EXPECT_EQ(translateOscMessage(oscFeedback(v, std::nullopt)[2]).command,
                  std::optional<OscCommand>(OscColor{engine::ColorChoice(code)}));
    }
    // As for the colours, the values of Algorithm have to match the positions in their key table.
    for (std::uint8_t code = 0; code < limits::kAlgorithmKeys.size(); ++code) {
        v.algorithm = engine::Algorithm(code);
        EXPECT_EQ(translateOscMessage(oscFeedback(v, std::nullopt)[1]).command,
                  std::optional<OscCommand>(OscAlgorithm{engine::Algorithm(code)}));
    }
}

} // namespace
} // namespace orvanta::sequence
