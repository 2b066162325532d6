/*
 * Checks the scan report, a text with one flat JSON object per frame, by running the writer into a
 * string or a callback and taking the text apart again. The text is split into lines, a line into
 * key and value texts, and a value is turned into a number only when a test asks for it, so exact
 * spelling can be checked as well as value. Figures are held against the model's own results and
 * against a separate numerical integration. The remaining tests cover thread counts, stream
 * locales, and reports cut short by a bad frame or a failing output.
 */
#include "export/scan_report.h"

#include <charconv>
#include <cstdint>
#include <locale>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "engine/design.h"
#include "envelope/envelope_model.h"
#include "export/frame_rule.h"
#include "export/scanner_model.h"
#include "tests/export/designs.h"
#include "tests/export/scan_reference.h"

namespace orvanta::sequence {
namespace {

using Fields = std::map<std::string, std::string>;

// std::getline drops the newline and yields no extra empty line after a final one, so the count
// equals the number of report lines. A missing final newline would not show here; a test that
// cares must look at the text itself.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// A flat JSON object of numbers, null and texts without commas, as its keys and value texts.
Fields fieldsOf(const std::string& line)
{
    Fields fields;
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.back(), '}');
    std::string_view rest(line);
    rest = rest.substr(1, rest.size() - 2);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        // With no comma left, comma is npos and substr takes the whole remainder, which is the
        // last field. From "frame":3,"rate":30000 the first turn takes "frame":3 and the second
        // "rate":30000.
        const std::string_view field = rest.substr(0, comma);
        const std::size_t colon = field.find(':');
        EXPECT_NE(colon, std::string_view::npos) << line;
        std::string_view key = field.substr(0, colon);
        EXPECT_TRUE(key.size() >= 2 && key.front() == '"' && key.back() == '"') << line;
        key = key.substr(1, key.size() - 2);
        // Checked before the assignment below, which would silently replace the earlier value of a
        // repeated key.
        EXPECT_FALSE(fields.count(std::string(key))) << line;
        fields[std::string(key)] = std::string(field.substr(colon + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return fields;
}

// A JSON number read back exactly; fails the test on anything else.
double number(const Fields& fields, const std::string& key)
{
    const auto it = fields.find(key);
    if (it == fields.end()) {
        // ADD_FAILURE records the failure and carries on, since the ASSERT macros cannot be used
        // in a function that returns a value. The -1 only gives the caller something to go on
        // with.
        ADD_FAILURE() << "no " << key;
        return -1;
    }
    double value = 0;
    const std::string& text = it->second;
    // std::from_chars ignores the locale and stops at the first character that does not fit, so
    // end must also reach the end of the text. A null or a quoted text fails here and leaves value
    // at 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_TRUE(error == std::errc() && end == text.data() + text.size()) << key << ": " << text;
    return value;
}

// Without an error pointer the report must succeed; with one, the writer's message is handed to
// the caller and nothing is checked here.
std::string report(const envelope::SampledDesign& design, const ScanModel& model, unsigned threads,
                   std::string* error = nullptr)
{
    std::ostringstream out;
    const std::string result = writeScanReport(design, model, threads, out);
    if (error)
        *error = result;
    else
        EXPECT_EQ(result, "");
    return out.str();
}

TEST(ScanReport, OneLineAFrameInOrderTheSameOnAnyNumberOfThreads)
{
    const envelope::SampledDesign design = envelope::sampled(testing::shapedDesign(60));
    const ScanModel model(scanner30K(), 30000);
    const std::string one = report(design, model, 1);
    const std::vector<std::string> lines = linesOf(one);
    ASSERT_EQ(lines.size(), 60u);
    EXPECT_EQ(one.back(), '\n');
    for (std::size_t i = 0; i < lines.size(); ++i)
        ASSERT_EQ(number(fieldsOf(lines[i]), "frame"), double(i + 1));
    // The whole text is compared with the single-threaded one, so both order and digits must
    // match. 64 threads are more than the 60 frames.
    for (unsigned threads : {2u, 3u, 8u, 64u})
        EXPECT_EQ(report(design, model, threads), one) << threads << " threads";
}

// Each line holds the frame's figures, as the model gives them and as a fine-step integration
// of the scanner's equations computes them from the frame's records.
TEST(ScanReport, EachLineHoldsItsFramesFigures)
{
    const envelope::SampledDesign design = envelope::sampled(testing::presetDesign("Quellin"));
    for (auto [scanner, rate] : {std::pair{scanner30K(), 30000}, {scanner12K(), 12000},
                                 {*customScanner(1234.5, 0.55), 20000}}) {
        SCOPED_TRACE(::testing::Message() << scanner.name << " at " << rate);
        const ScanModel model(scanner, rate);
        const std::vector<std::string> lines = linesOf(report(design, model, 4));
        ASSERT_EQ(lines.size(), std::size_t(sequenceLength(design.design)));
        // Frames count from 1 and lines from 0. Taking frames 1, 14, 27 and so on limits the cost
        // of the reference, which makes two passes with at least 64 steps a point.
        for (std::int32_t i = 1; i <= std::int32_t(lines.size()); i += 13) {
            const Fields fields = fieldsOf(lines[std::size_t(i - 1)]);
            // The nine keys are all looked up below, so an additional one in the report would show
            // only in this count.
            EXPECT_EQ(fields.size(), 9u);
            const auto frame = frameAt(design, i);
            const ScanFigures figures = scanFigures(*frame, model);
            EXPECT_EQ(number(fields, "frame"), i);
            EXPECT_EQ(number(fields, "points"), frame->pointCount());
            EXPECT_EQ(number(fields, "rate"), rate);
            EXPECT_EQ(fields.at("scanner"), "\"" + scanner.name + "\"");
            EXPECT_EQ(number(fields, "naturalHz"), scanner.naturalHz);
            EXPECT_EQ(number(fields, "damping"), scanner.damping);
            // Exact equality: the printed digits must read back to the very same double.
            EXPECT_EQ(number(fields, "maxDeviation"), figures.maxDeviation);
            EXPECT_EQ(number(fields, "maxLitDeviation"), figures.maxLitDeviation);
            EXPECT_EQ(number(fields, "meanLitDeviation"), figures.meanLitDeviation);

            const testing::ReferenceScan reference =
                testing::referenceScan(*frame, scanner.naturalHz, scanner.damping, rate);
            EXPECT_NEAR(number(fields, "maxDeviation"), reference.maxDeviation, 1e-3);
            EXPECT_NEAR(number(fields, "maxLitDeviation"), reference.maxLitDeviation, 1e-3);
            EXPECT_NEAR(number(fields, "meanLitDeviation"), reference.meanLitDeviation, 1e-3);
            // Keeps the comparisons above meaningful: two results near zero would agree within
            // 1e-3 whatever the model did.
            EXPECT_GT(reference.maxLitDeviation, 100.0);
        }
    }
}

TEST(ScanReport, TheIdealScannerHasNoFrequencyAndNoDeviation)
{
    const envelope::SampledDesign design = envelope::sampled(testing::shapedDesign(10));
    const std::vector<std::string> lines = linesOf(report(design, ScanModel(idealScanner(), 30000), 2));
    ASSERT_EQ(lines.size(), 10u);
    for (const std::string& line : lines) {
        const Fields fields = fieldsOf(line);
        EXPECT_EQ(fields.at("scanner"), "\"Ideal\"");
        // Compared as text, because number() accepts no null; the zeros below must likewise be
        // spelled exactly "0".
        EXPECT_EQ(fields.at("naturalHz"), "null");
        EXPECT_EQ(fields.at("damping"), "null");
        EXPECT_EQ(fields.at("maxDeviation"), "0");
        EXPECT_EQ(fields.at("maxLitDeviation"), "0");
        EXPECT_EQ(fields.at("meanLitDeviation"), "0");
    }
}

// A stream's locale does not reach the numbers.
TEST(ScanReport, NumbersAreWrittenInTheCLocalesFormWhateverTheStreamsLocale)
{
    struct CommaPoint : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        // Groups of three digits: through this facet 30000 would come out as 30.000 and 2500.25 as
        // 2.500,25.
        std::string do_grouping() const override { return "\3"; }
    };
    const envelope::SampledDesign design = envelope::sampled(testing::shapedDesign(10));
    std::ostringstream out;
    // The locale takes ownership of the facet, so it is not deleted here.
    out.imbue(std::locale(std::locale::classic(), new CommaPoint));
    EXPECT_EQ(writeScanReport(design, ScanModel(*customScanner(2500.25, 0.75), 30000), 1, out), "");
    const std::string first = linesOf(out.str()).at(0);
    EXPECT_NE(first.find("\"naturalHz\":2500.25,\"damping\":0.75,"), std::string::npos) << first;
    EXPECT_NE(first.find("\"rate\":30000,"), std::string::npos) << first;
}

TEST(ScanReport, AFrameThatCannotBeComputedEndsTheReportAfterTheFramesBeforeIt)
{
    envelope::SampledDesign design = envelope::sampled(testing::shapedDesign(10));
    // The amplitude of frame 3 reaches far beyond the file's range.
    design.amplitude[std::size_t(frameColumn(3, 10))] = -200.0f;
    for (unsigned threads : {1u, 4u}) {
        std::string error;
        const std::vector<std::string> lines = linesOf(report(design, ScanModel(scanner30K(), 30000), threads, &error));
        EXPECT_EQ(error, "frame 3 has a point outside the range of the file's coordinates");
        // Only frames 1 and 2 may appear, also with four threads, where later frames could be
        // computed before frame 3 is found to fail.
        ASSERT_EQ(lines.size(), 2u) << threads;
        EXPECT_EQ(number(fieldsOf(lines[1]), "frame"), 2);
    }
}

TEST(ScanReport, AnOutputThatFailsStopsTheReport)
{
    const envelope::SampledDesign design = envelope::sampled(testing::shapedDesign(400));
    for (unsigned threads : {1u, 4u}) {
        int calls = 0;
        const std::string error = writeScanReport(design, ScanModel(scanner30K(), 30000), threads,
                                                  [&](std::string_view lines) {
                                                      EXPECT_FALSE(lines.empty());
                                                      // Accepts the first piece and refuses the second. A
                                                      // final count of exactly 2 shows that the 400 frames
                                                      // arrive in more than one piece and that nothing is
                                                      // sent after a refusal.
                                                      return ++calls < 2;
                                                  });
        EXPECT_EQ(error, "the report could not be written");
        EXPECT_EQ(calls, 2);
    }
    std::ostringstream failed;
    // With badbit set beforehand no write to the stream can succeed, so the stream form of the
    // writer has to give the same message as the callback form.
    failed.setstate(std::ios::badbit);
    EXPECT_EQ(writeScanReport(design, ScanModel(scanner30K(), 30000), 2, failed), "the report could not be written");
}

} // namespace
} // namespace orvanta::sequence
