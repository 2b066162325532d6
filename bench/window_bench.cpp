// A heavy save through the window, started as the user starts it: the preset "Quellin" at point
// step 1, with points shown and mixed colours, 6,400 frames, saved with the Save button to a
// temporary file (the save dialog answered at once). Timed from the click to saveFinished.
//   frames_per_s     frames written per second of wall time
//   window_busy      the window thread's CPU time over the save's wall time: the share of the save
//                    during which the window was not free for the user
//   longest_wait_ms  the longest a 5 ms timer on the window thread fired late: how long a click
//                    made during the save could wait at worst
//   file_MB          the size of the file
//
// Goal: the window thread is busy for well under half of the save and keeps no click waiting
// longer than two display frames (about 33 ms), so the live controls answer while it runs.

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include "engine/design.h"
#include "engine/limits.h"
#include "engine/settings_file.h"
#include "envelope/presets.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/playback.h"
#include "window/main_window.h"
#include "window/platform.h"

namespace {

using orvanta::engine::Design;

constexpr int kFrames = 6400;

// Answers the save dialog with one path, and nothing else.
class SaveDesktop : public orvanta::document::Desktop {
public:
    explicit SaveDesktop(std::string path)
        : m_path(std::move(path))
    {
    }
    std::optional<orvanta::document::SaveTarget> askSavePath(orvanta::sequence::IldaFormat offered, const std::string&) override
    {
        return orvanta::document::SaveTarget{m_path, offered};
    }
    std::optional<std::string> askFilePath(FileDialog, const std::string&) override { return std::nullopt; }
    UnsavedChanges askUnsavedChanges(const std::string&) override { return UnsavedChanges::Discard; }
    Recovery askRecovery(const std::string&) override { return Recovery::Discard; }
    ChangedFile askChangedFile(const std::string&) override { return ChangedFile::Cancel; }
    void showOutputFailure(const std::string&) override {}
    void showSaveFailure(const std::string&) override {}
    void showFileFailure(const std::string&) override {}
    void showAbout(const std::string&) override {}

private:
    std::string m_path;
};

Design heavyDesign()
{
    const auto& presets = orvanta::envelope::presets();
    const auto quellin = std::find_if(presets.begin(), presets.end(), [](const auto& p) { return p.name == "Quellin"; });
    Design d = orvanta::envelope::applyPreset(Design{}, *quellin).design.design;
    d.pointStep = 1;
    d.showPoints = true;
    d.color = orvanta::engine::ColorChoice::Mixed;
    d.frameCount = kFrames;
    return d;
}

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_HeavySaveThroughWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("show.ild"));
    SaveDesktop desktop(path.toStdString());
    orvanta::window::SaveFileOutputs files;
    orvanta::window::MainWindow window(desktop, files, dir.filePath(QString::fromLatin1(orvanta::engine::kSettingsFileName)));
    window.show();
    window.document().applyDesign(heavyDesign());
    auto* save = window.findChild<QPushButton*>(QStringLiteral("saveButton"));
    if (!save) {
        state.SkipWithError("the window has no saveButton");
        return;
    }

    // A timer on the window thread, to see how late it gets to run.
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(5);
    QElapsedTimer sinceTick;
    qint64 longestGapNs = 0;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        sinceTick.restart();
    });

    double wall = 0.0;
    double busy = 0.0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        QSignalSpy finished(&window, &orvanta::window::MainWindow::saveFinished);
        sinceTick.start();
        tick.start();
        const double cpuBefore = threadCpuSeconds();
        const auto started = std::chrono::steady_clock::now();
        QTest::mouseClick(save, Qt::LeftButton);
        const bool ended = finished.count() > 0 || finished.wait(600000);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        const double cpu = threadCpuSeconds() - cpuBefore;
        tick.stop();
        if (!ended || !finished.at(0).at(0).toString().isEmpty()) {
            state.SkipWithError(ended ? qPrintable(finished.at(0).at(0).toString()) : "the save did not end");
            return;
        }
        state.SetIterationTime(seconds);
        wall += seconds;
        busy += cpu;
        frames += kFrames;
    }
    state.counters["frames_per_s"] = double(frames) / wall;
    state.counters["window_busy"] = busy / wall;
    state.counters["longest_wait_ms"] = double(longestGapNs - 5'000'000) / 1e6;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_HeavySaveThroughWindow)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
