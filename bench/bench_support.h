#pragma once

// What the benchmarks share: a surface and captions that do nothing, for timing the computation
// alone, and a main that runs the benchmarks inside a QApplication on the offscreen platform.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <QApplication>
#include <benchmark/benchmark.h>

#include "engine/form_view.h"
#include "engine/frame.h"
#include "engine/surface.h"

namespace orvanta::bench {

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

private:
    float m_width;
    float m_height;
};

// A preview that keeps the frame it is shown and draws nothing.
class NullPreview : public engine::FrameDisplay {
public:
    void showFrame(std::shared_ptr<const engine::Frame> frame) override { m_frame = std::move(frame); }

private:
    std::shared_ptr<const engine::Frame> m_frame;
};

// A window that shows nothing, never locks and never closes.
class NullForm : public engine::Form {
public:
    void showBreakpointCount(engine::Envelope, std::int16_t) override {}
    void showPointerReadout(engine::Envelope, const std::string&) override {}
    void showFrameNumber(std::int32_t) override {}
    void showPlaying(bool) override {}
    void DisableControlsForPreview() override {}
    void DisableControlsForSaving() override {}
    void EnableControls() override {}
    bool closeRequested() const override { return false; }
};

// Runs the benchmarks, reported by `reporter` when one is given, then `after`.
inline int benchmarkMain(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr,
                         const std::function<void()>& after = {})
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks(reporter);
    if (after)
        after();
    benchmark::Shutdown();
    return 0;
}

} // namespace orvanta::bench
