// Cost of a whole sequence: 32000 frames at the start-up settings (flat envelopes, A 52, C 26,
// step 15, Float algorithm; 633 points a frame, about 163 MB of ILDA data).
//   BM_ComputeFrames: the frame rule and the frame curve alone, on a surface that draws nothing.
//   BM_SaveToMemorySink: the headless save (compute, serialise, one write per frame) into an
//     output that only counts the bytes.
//   BM_SaveToDevNull: the same save with one write(2) per frame to /dev/null.
//
// Goal: the headless save takes at most 1.3 x the time of computing the frames alone.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "engine/captions.h"
#include "engine/form_view.h"
#include "engine/frame_curve.h"
#include "engine/pattern_state.h"
#include "engine/surface.h"
#include "envelope/envelope_model.h"
#include "export/frame_rule.h"
#include "export/save.h"
#include "export/sequence_host.h"

namespace {

using namespace orvanta;

class NullSurface : public engine::Surface {
public:
    NullSurface(float width, float height) : m_width(width), m_height(height) {}
    float clientWidth() const override { return m_width; }
    float clientHeight() const override { return m_height; }
    void clear() override {}
    void setForeColor(engine::Rgb) override {}
    void setDrawWidth(int) override {}
    void line(float, float, float, float) override {}
    void lineWithColor(float, float, float, float, engine::Rgb) override {}
    void point(float, float) override {}
    void keepImageAsBackground() override {}
    void setPointer(engine::Pointer) override {}
    void setEnabled(bool) override {}
    bool isEnabled() const override { return true; }

private:
    float m_width;
    float m_height;
};

class NullCaptions : public engine::Captions {
public:
    void setCaption(engine::Caption, std::string_view) override {}
};

class IdleHost : public sequence::SequenceHost {
public:
    void DisableControlsForPreview() override {}
    void DisableControlsForSaving() override {}
    void EnableControls() override {}
    void pumpEvents() override {}
    bool closeRequested() const override { return false; }
    std::optional<std::string> askSavePath() override { return std::nullopt; }
    std::unique_ptr<sequence::OutputFile> openOutput(const std::string&, std::string&) override { return nullptr; }
    void showSaveFailure(const std::string&) override {}
};

class CountingOutput : public sequence::OutputFile {
public:
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        benchmark::DoNotOptimize(data);
        bytes += size;
        return true;
    }
    bool commit() override { return true; }
    std::string errorString() const override { return {}; }
    std::size_t bytes = 0;
};

class DevNullOutput : public CountingOutput {
public:
    DevNullOutput() : m_fd(::open("/dev/null", O_WRONLY)) {}
    ~DevNullOutput() override { ::close(m_fd); }
    bool write(const std::uint8_t* data, std::size_t size) override
    {
        bytes += size;
        return ::write(m_fd, data, size) == ssize_t(size);
    }

private:
    int m_fd;
};

struct Sequence {
    // The window's sizes: the panels' height decides the flat envelopes' row.
    NullSurface preview{261, 261};
    NullSurface amplitude{495, 103};
    NullSurface complex{495, 103};
    NullCaptions captions;
    engine::FormView view{preview, amplitude, complex, captions};
    std::unique_ptr<engine::PatternState> state = std::make_unique<engine::PatternState>();

    Sequence()
    {
        envelope::ResetDefaults(*state, view);
        state->AlgMode = engine::kAlgFloat;
        state->PointStep = 15;
        state->FrameCount = 32000;
        const auto first = sequence::frameRule(*state, 1);
        if (first.amplitude != 52.0f || first.complexity != 26.0f)
            throw std::logic_error("the flat envelopes do not give the start-up frame");
    }
};

void BM_ComputeFrames(benchmark::State& bench)
{
    Sequence seq;
    std::int64_t points = 0;
    for (auto _ : bench) {
        const auto frames = std::int32_t(seq.state->FrameCount);
        for (std::int32_t i = 1; i <= frames; ++i) {
            const auto args = sequence::frameRule(*seq.state, i);
            engine::ClickVortelDraw(*seq.state, seq.view.picPreview, seq.view.captions, args.amplitude,
                                    args.complexity, seq.state->PointStep);
            points += seq.state->PointCount;
        }
        benchmark::DoNotOptimize(seq.state->PointX.data());
    }
    bench.counters["points"] = benchmark::Counter(double(points), benchmark::Counter::kAvgIterations);
}

template <typename Output>
void BM_Save(benchmark::State& bench)
{
    Sequence seq;
    IdleHost host;
    std::size_t bytes = 0;
    for (auto _ : bench) {
        Output out;
        if (!sequence::writeSequence(*seq.state, seq.view, host, out).empty()) {
            bench.SkipWithError("the save failed");
            return;
        }
        bytes += out.bytes;
    }
    bench.SetBytesProcessed(std::int64_t(bytes));
    bench.counters["file_bytes"] = benchmark::Counter(double(bytes), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_ComputeFrames)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Save, CountingOutput)->Name("BM_SaveToMemorySink")->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_TEMPLATE(BM_Save, DevNullOutput)->Name("BM_SaveToDevNull")->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
