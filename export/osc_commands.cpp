/*
 * Turns one OSC message into a typed command, a refusal with its reason, or nothing, and builds
 * the feedback messages going the other way. translateOscMessage strips the root and the
 * /normalized suffix from the address, then passes the remaining control name down a chain of
 * comparisons. The branch that matches draws its arguments through one Check, which remembers why
 * the first test failed; an empty optional travels back up and commandOrRefusal turns it into that
 * reason. oscFeedback compares the present values with the last ones sent and uses the same key
 * tables and scaling in reverse.
 */
#include "export/osc_commands.h"

#include <cmath>
#include <cstdio>
#include <string_view>

#include "engine/design.h"
#include "engine/limits.h"
#include "engine/numeric.h"
#include "envelope/presets.h"

namespace orvanta::sequence {

namespace {

namespace limits = engine::limits;
using engine::toNearest;

constexpr std::string_view kRoot{kOscRoot};
constexpr std::string_view kNormalized{"/normalized"};

// The scroll limits -200 and 500 over 50 steps a unit give -4 and 10, the bounds the refusal text
// in factor() spells out by hand; the two must change together.
constexpr double kFactorMin = double(limits::kFactorScrollMin) / limits::kFactorScale;
constexpr double kFactorMax = double(limits::kFactorScrollMax) / limits::kFactorScale;

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    // Folds only A to Z, whatever the locale; every other byte, those of UTF-8 text included, must
    // match exactly.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

// A number from any numeric tag: i, h, f, d, and T (1) and F (0).
std::optional<double> numberOf(const OscArgument& a)
{
    if (const auto* v = std::get_if<std::int32_t>(&a))
        return double(*v);
    // Above 2^53 the conversion may round, but the ranges asked for here are far smaller, so
    // rounding cannot bring a refused value into range.
    if (const auto* v = std::get_if<std::int64_t>(&a))
        return double(*v);
    if (const auto* v = std::get_if<float>(&a))
        return double(*v);
    if (const auto* v = std::get_if<double>(&a))
        return *v;
    if (const auto* v = std::get_if<bool>(&a))
        return *v ? 1.0 : 0.0;
    // A string or an impulse is not a number; the caller words the refusal.
    return std::nullopt;
}

// A text as a reason quotes it: a datagram may hold thousands of bytes of it.
std::string shortened(std::string_view text)
{
    constexpr std::size_t kLongest = 40;
    if (text.size() <= kLongest)
        return std::string(text);
    return std::string(text.substr(0, kLongest)) + "...";
}

OscTranslation refusal(const OscMessage& message, std::string_view why)
{
    // The ": " keeps the text from ever being empty, which matters because isRefused() tells a
    // refusal by its non-empty text alone.
    return {std::nullopt, shortened(message.address) + ": " + std::string(why)};
}

// A number as a reason quotes it: whole numbers in full, others to six digits.
std::string describe(double v)
{
    // The bound keeps the cast within long long, where a larger value would be undefined. Whole
    // numbers go this way because %g would write 1000000 as 1e+06.
    if (v == std::trunc(v) && std::abs(v) < 1e15)
        return std::to_string(static_cast<long long>(v));
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// Checks a message's arguments and gives a command or the reason it is refused. Each check
// returns nothing and keeps the first reason when the message does not pass it.
class Check {
public:
    // Keeps a reference, so the message must outlive the Check.
    explicit Check(const OscMessage& m) : m_message(m) {}

    // Meant for use after a test has failed; before that there is no reason to quote.
    OscTranslation refused() const { return refusal(m_message, m_reason); }

    // The arguments as `count` numbers.
    std::optional<std::vector<double>> numbers(std::size_t count)
    {
        // The count is tested before any type, so a message with both wrong is told about the
        // count.
        if (m_message.arguments.size() != count)
            return fail(count == 1 ? "takes one number" : "takes " + std::to_string(count) + " numbers");
        std::vector<double> values;
        for (const OscArgument& a : m_message.arguments) {
            const auto v = numberOf(a);
            if (!v)
                return fail(std::string("takes numbers, not type tag '") + oscTypeTag(a) + "'");
            // The later range tests would turn away NaN and infinities by themselves, but press()
            // has no range: NaN compares unequal to 0 and would count as a button pressed.
            if (!std::isfinite(*v))
                return fail("takes finite numbers");
            values.push_back(*v);
        }
        return values;
    }

    std::optional<double> number()
    {
        const auto v = numbers(1);
        if (!v)
            return std::nullopt;
        // numbers(1) gives exactly one value when it succeeds, so front() exists.
        return v->front();
    }

    // A whole number lo..hi (a float only when it is a whole number).
    std::optional<int> whole(double v, int lo, int hi, std::string_view what)
    {
        // The range is tested before the cast to int, so the cast always fits. 1.0 passes as 1,
        // while 1.5 differs from its truncation and is refused.
        if (v != std::trunc(v) || v < lo || v > hi)
            return fail("takes " + std::string(what) + ", not " + describe(v));
        return int(v);
    }

    std::optional<int> wholeArgument(int lo, int hi, std::string_view what)
    {
        const auto v = number();
        if (!v)
            return std::nullopt;
        return whole(*v, lo, hi, what);
    }

    // True when v lies in lo..hi.
    bool within(double v, double lo, double hi, std::string_view what)
    {
        if (v >= lo && v <= hi)
            return true;
        fail("takes " + std::string(what) + ", not " + describe(v));
        return false;
    }

    std::optional<std::string> string()
    {
        if (m_message.arguments.size() != 1 || !std::holds_alternative<std::string>(m_message.arguments[0]))
            return fail("takes one string");
        return std::get<std::string>(m_message.arguments[0]);
    }

    // A name of the list, by its index; matched without regard to case.
    template <class Names>
    std::optional<std::size_t> name(const Names& names)
    {
        const auto text = string();
        if (!text)
            return std::nullopt;
        // The index is the result, so the order of the list carries meaning: callers cast it to an
        // enumerator or use it as a preset's index.
        for (std::size_t i = 0; i < names.size(); ++i)
            if (equalIgnoringCase(*text, names[i]))
                return i;
        std::string known;
        for (const auto& n : names)
            known += (known.empty() ? "" : ", ") + std::string(n);
        return fail("does not know \"" + shortened(*text) + "\" (knows " + known + ")");
    }

    // Nothing, one non-zero number or an impulse acts; a 0 is a button let go.
    std::optional<bool> press()
    {
        // An empty message and an impulse are settled first, since neither holds a number. A T tag
        // then acts as 1 and an F as 0.
        const auto& args = m_message.arguments;
        if (args.empty())
            return true;
        if (args.size() == 1 && std::holds_alternative<OscImpulse>(args[0]))
            return true;
        // Tested ahead of number() so that the reason mentions that no argument is also accepted;
        // number() would only ask for one number. What is left for number() to refuse is a value
        // that is not finite.
        if (args.size() != 1 || !numberOf(args[0]))
            return fail("takes no argument or one number");
        const auto v = number();
        if (!v)
            return std::nullopt;
        return *v != 0.0;
    }

private:
    std::nullopt_t fail(std::string why)
    {
        // A later failure does not replace the reason, so the sender hears of the first problem.
        if (m_reason.empty())
            m_reason = std::move(why);
        // Returning nullopt_t lets a test giving any kind of optional write "return fail(...)" in
        // one step.
        return std::nullopt;
    }

    const OscMessage& m_message;
    std::string m_reason;
};

// An empty command must mean that the check has recorded a reason. The check comes by reference,
// so a reason recorded while the second argument is computed is seen here, whichever argument is
// evaluated first.
template <class T>
OscTranslation commandOrRefusal(const Check& check, const std::optional<T>& command)
{
    if (!command)
        return check.refused();
    return {OscCommand(*command), {}};
}

const std::vector<std::string_view>& presetNames()
{
    // Built once, on the first call, in the order of envelope::presets(), so that a name's index
    // is the preset's index. The entries are views, so the names they look at must outlive the
    // list.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const envelope::Preset& p : envelope::presets())
            list.push_back(p.name);
        return list;
    }();
    return names;
}

std::optional<OscFactor> factor(Check& check, DivisionFactor which, bool normalized)
{
    const auto v = check.number();
    if (!v)
        return std::nullopt;
    // Stays empty when the range test fails, and the reason is then already in the check. For the
    // normalized address, 0.5 gives -200 + 0.5 * 700 = 150, the factor 3.
    std::optional<int> scroll;
    if (normalized) {
        if (check.within(*v, 0.0, 1.0, "0..1")) // the fader's 0..1 over the scroll bar's range, then its nearest step
            scroll = toNearest<int>(limits::kFactorScrollMin + *v * (limits::kFactorScrollMax - limits::kFactorScrollMin));
    } else {
        // The range is tested before rounding, so a value just below -4 is refused and not rounded
        // up to it. 1.25 gives 62.5 steps, a half, which goes to the even 62, the factor 1.24.
        if (check.within(*v, kFactorMin, kFactorMax, "a factor -4..10"))
            scroll = toNearest<int>(*v * limits::kFactorScale);
    }
    if (!scroll)
        return std::nullopt;
    // The narrowing loses nothing: both ways above end within -200..500.
    return OscFactor{which, std::int16_t(*scroll)};
}

std::optional<OscPointStep> pointStep(Check& check, bool normalized)
{
    std::optional<int> degrees;
    if (normalized) {
        const auto v = check.number();
        // 0.25 gives 1 + 0.25 * 29 = 8.25, so 8 degrees.
        if (v && check.within(*v, 0.0, 1.0, "0..1"))
            degrees = toNearest<int>(limits::kMinPointStep + *v * (limits::kMaxPointStep - limits::kMinPointStep));
    } else {
        degrees = check.wholeArgument(limits::kMinPointStep, limits::kMaxPointStep, "a whole number 1..30");
    }
    if (!degrees)
        return std::nullopt;
    return OscPointStep{std::uint8_t(*degrees)};
}

std::optional<OscPanelPress> panelPress(Check& check, envelope::Envelope envelope)
{
    const auto v = check.numbers(2);
    if (!v)
        return std::nullopt;
    const auto column = check.whole((*v)[0], limits::kFirstColumn, limits::kLastColumn, "a column 2..492");
    // The row is tested only once the column has passed, so a row in hand means both are, and the
    // one test below covers the two.
    const auto row = column ? check.whole((*v)[1], limits::kTopRow, limits::kBottomRow, "a row 0..102")
                            : std::nullopt;
    if (!row)
        return std::nullopt;
    return OscPanelPress{envelope, std::int16_t(*column), std::int16_t(*row)};
}

template <class T>
OscTranslation buttonCommand(Check& check)
{
    const auto pressed = check.press();
    if (!pressed)
        return check.refused();
    // A button let go gives neither command nor refusal, so the caller has nothing to do and
    // nothing to report.
    if (!*pressed)
        return {};
    return {OscCommand(T{}), {}};
}

} // namespace

namespace {

// The list and box controls: a preset, the algorithm, the colour, the points' dots, the frame count.
std::optional<OscTranslation> listControl(std::string_view control, Check& check, const OscMessage& message)
{
    // The outer optional tells whether the control is one of these at all; a refused one still
    // comes back filled, with the refusal inside, so the search ends there.
    if (control == "preset") {
        const auto i = check.name(presetNames());
        return commandOrRefusal(check, i ? std::optional(OscPreset{*i}) : std::nullopt);
    }
    if (control == "algorithm") {
        const auto i = check.name(limits::kAlgorithmKeys);
        // The cast relies on the key table standing in the order of the enumerators; oscFeedback
        // reads the same table the other way round. The colours below work likewise.
        return commandOrRefusal(check, i ? std::optional(OscAlgorithm{engine::Algorithm(*i)}) : std::nullopt);
    }
    if (control == "color") {
        const auto i = check.name(limits::kColorKeys);
        return commandOrRefusal(check, i ? std::optional(OscColor{engine::ColorChoice(*i)}) : std::nullopt);
    }
    if (control == "showPoints") {
        const auto v = check.wholeArgument(0, 1, "0 or 1");
        return commandOrRefusal(check, v ? std::optional(OscShowPoints{*v == 1}) : std::nullopt);
    }
    if (control == "frames") {
        const auto v = check.wholeArgument(limits::kMinFrames, limits::kMaxFrames, "a frame count 10..32000");
        // The range alone is not enough: 15 and 110 lie within it but are not counts the buttons
        // reach. This rule is not one of the check's, so the refusal is made directly.
        if (v && !engine::isReachableFrameCount(*v))
            return refusal(message, "takes 10..90 in tens or 100..32000 in hundreds, not " + std::to_string(*v));
        return commandOrRefusal(check, v ? std::optional(OscFrameCount{*v}) : std::nullopt);
    }
    return std::nullopt;
}

// The panels, the playback, stepping and the buttons.
std::optional<OscTranslation> actionControl(std::string_view control, Check& check)
{
    // Column and row are tested in panelPress; both panels share the same limits.
    if (control == "amplitude")
        return commandOrRefusal(check, panelPress(check, envelope::Envelope::Amplitude));
    if (control == "complexity")
        return commandOrRefusal(check, panelPress(check, envelope::Envelope::Complexity));
    if (control == "play") {
        const auto v = check.wholeArgument(0, 1, "1 (play) or 0 (stop)");
        return commandOrRefusal(check, v ? std::optional(OscPlay{*v == 1}) : std::nullopt);
    }
    if (control == "frame") {
        const auto v = check.wholeArgument(1, limits::kMaxFrames, "a frame number 1..32000");
        return commandOrRefusal(check, v ? std::optional(OscShowFrame{*v}) : std::nullopt);
    }
    if (control == "undo")
        return buttonCommand<OscUndo>(check);
    if (control == "redo")
        return buttonCommand<OscRedo>(check);
    if (control == "blackout")
        return buttonCommand<OscBlackout>(check);
    if (control == "refresh")
        return buttonCommand<OscRefresh>(check);
    return std::nullopt;
}

} // namespace

OscTranslation translateOscMessage(const OscMessage& message)
{
    const std::string_view address = message.address;
    Check check(message);
    // The size is compared before the character is read, so the index stays within the address.
    // The slash keeps a longer first part, such as "/orvantaX/play", from passing as the root.
    if (!address.starts_with(kRoot) || address.size() == kRoot.size() || address[kRoot.size()] != '/')
        return refusal(message, "unknown address");
    std::string_view control = address.substr(kRoot.size() + 1);
    // "/orvanta/factor1/normalized" leaves "factor1/normalized" here, and then "factor1" with the
    // flag set.
    const bool normalized = control.ends_with(kNormalized);
    if (normalized)
        control.remove_suffix(kNormalized.size());

    // With the suffix gone, "preset/normalized" would look like plain "preset" and be obeyed; only
    // the three controls with a fader range may carry it.
    if (normalized && control != "factor1" && control != "factor2" && control != "pointStep")
        return refusal(message, "unknown address");
    if (control == "factor1")
        return commandOrRefusal(check, factor(check, DivisionFactor::First, normalized));
    if (control == "factor2")
        return commandOrRefusal(check, factor(check, DivisionFactor::Second, normalized));
    if (control == "pointStep")
        return commandOrRefusal(check, pointStep(check, normalized));
    // Filled for a refusal too, so a bad argument to a known control is not reported below as an
    // unknown address.
    if (auto translated = listControl(control, check, message))
        return std::move(*translated);
    if (auto translated = actionControl(control, check))
        return std::move(*translated);
    return refusal(message, "unknown address");
}

std::vector<OscMessage> oscFeedback(const OscValues& now, const std::optional<OscValues>& lastSent)
{
    std::vector<OscMessage> out;
    const std::string root(kRoot);
    // The value is an argument, so it is computed even when it is not sent; the changed flag
    // decides only whether a message is added.
    const auto send = [&](bool changed, const char* control, OscArgument value) {
        if (changed)
            out.push_back({root + "/" + control, {std::move(value)}});
    };
    // Takes a pointer to a member of OscValues and compares that one value; with nothing sent
    // before, each counts as changed.
    const auto changed = [&](auto member) { return !lastSent || (*lastSent).*member != now.*member; };
    const auto factorValue = [](std::int16_t scroll) { return float(scroll) / float(limits::kFactorScale); };
    // The reverse of the scaling in factor(): scroll 150 gives (150 + 200) / 700 = 0.5.
    const auto factorNormalized = [](std::int16_t scroll) {
        return float(scroll - limits::kFactorScrollMin) / float(limits::kFactorScrollMax - limits::kFactorScrollMin);
    };
    // Eight degrees give 7 / 29, about 0.241, which pointStep() rounds back to 8.
    const float stepNormalized =
        float(now.pointStep - limits::kMinPointStep) / float(limits::kMaxPointStep - limits::kMinPointStep);

    send(changed(&OscValues::preset), "preset", now.preset);
    // at() throws for an enumerator beyond the key table instead of reading past its end, and does
    // so even when the value has not changed.
    send(changed(&OscValues::algorithm), "algorithm", std::string(limits::kAlgorithmKeys.at(std::size_t(now.algorithm))));
    send(changed(&OscValues::color), "color", std::string(limits::kColorKeys.at(std::size_t(now.color))));
    // Sent as an integer; a bool would go out under the T or F tag.
    send(changed(&OscValues::showPoints), "showPoints", std::int32_t(now.showPoints ? 1 : 0));
    // One flag serves both addresses, so the plain and the normalized value go out together and
    // faders on either stay in step.
    const bool factor1 = changed(&OscValues::factor1Scroll);
    send(factor1, "factor1", factorValue(now.factor1Scroll));
    send(factor1, "factor1/normalized", factorNormalized(now.factor1Scroll));
    const bool factor2 = changed(&OscValues::factor2Scroll);
    send(factor2, "factor2", factorValue(now.factor2Scroll));
    send(factor2, "factor2/normalized", factorNormalized(now.factor2Scroll));
    const bool step = changed(&OscValues::pointStep);
    // The casts to std::int32_t choose the integer alternative of OscArgument outright; a
    // std::uint8_t matches none of its number types exactly.
    send(step, "pointStep", std::int32_t(now.pointStep));
    send(step, "pointStep/normalized", stepNormalized);
    send(changed(&OscValues::frames), "frames", std::int32_t(now.frames));
    send(changed(&OscValues::points), "points", std::int32_t(now.points));
    // This and "points" go outwards only: translateOscMessage refuses both addresses, and a
    // controller picks a frame with "frame".
    send(changed(&OscValues::frameNumber), "frameNumber", std::int32_t(now.frameNumber));
    return out;
}

} // namespace orvanta::sequence
