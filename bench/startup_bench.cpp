// Start-up of the window as the user meets it: from starting the program to its window mapped on
// the X server, beside a minimal Qt program that maps a plain window of the same size
// (startup_reference). Both run in turns on a private Xvfb server, each with a fresh home and
// working folder; a run ends with SIGKILL once the window is mapped.
//
//   BM_StartUp: counters orvanta_ms and minimal_ms, the median of the runs of each, and ratio,
//     orvanta over minimal (goal: at most 2).
//
// Run it as a desktop session runs programs, with a session bus (dbus-run-session --
// build/bench/startup_bench): without one, the first accessibility query of a program tries to
// start a bus, which costs the program that shows text before its window maps some milliseconds
// that the minimal program pays only after. FONTCONFIG_FILE may name a configuration whose cache
// folder cannot be written, for a machine whose font cache is missing (every font file read).

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include "bench/bench_folder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A private X server for the runs, and a connection that sees every window mapped on it.
class Display {
public:
    Display()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            throw std::runtime_error("no pipe");
        const std::string fd = std::to_string(fds[1]);
        std::vector<std::string> args{"Xvfb", "-displayfd", fd, "-screen", "0", "1024x768x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int spawned = ::posix_spawnp(&m_server, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0)
            throw std::runtime_error("Xvfb did not start");
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb gave no display");
        m_name = ":" + number;
        m_connection = xcb_connect(m_name.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            throw std::runtime_error("cannot connect to " + m_name);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~Display()
    {
        xcb_disconnect(m_connection);
        ::kill(m_server, SIGTERM);
        ::waitpid(m_server, nullptr, 0);
    }

    const std::string& name() const { return m_name; }

    // Waits until a top-level window is mapped; false after `limit`.
    bool waitForMap(std::chrono::milliseconds limit)
    {
        const Clock::time_point end = Clock::now() + limit;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY
                                    && !reinterpret_cast<xcb_map_notify_event_t*>(event)->override_redirect;
                std::free(event);
                if (mapped)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
            if (left <= 0)
                return false;
            pollfd p{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&p, 1, int(left));
        }
    }

private:
    pid_t m_server = -1;
    std::string m_name;
    xcb_connection_t* m_connection = nullptr;
};

// Milliseconds from starting the program to its window mapped; negative when it did not map one.
double startUp(Display& display, const std::string& program, const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all);
    std::vector<std::string> environment;
    const char* const dropped[] = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=", "HOME=", "XDG_", "LANG=", "LC_ALL="};
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        if (std::none_of(std::begin(dropped), std::end(dropped),
                         [&entry](const char* name) { return entry.rfind(name, 0) == 0; }))
            environment.push_back(entry);
    }
    environment.push_back("DISPLAY=" + display.name());
    environment.push_back("QT_QPA_PLATFORM=xcb");
    environment.push_back("HOME=" + folder.string());
    environment.push_back("XDG_RUNTIME_DIR=" + (folder / "runtime").string());
    environment.push_back("LANG=C.UTF-8");
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    const bool mapped = display.waitForMap(std::chrono::seconds(20));
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return mapped ? ms : -1;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void BM_StartUp(benchmark::State& bench)
{
    Display display;
    const BenchFolder folder("orvanta-startup-bench");
    std::vector<double> program, minimal;
    for (auto _ : bench) {
        const double a = startUp(display, ORVANTA_PROGRAM, folder.file("run"));
        const double b = startUp(display, ORVANTA_REFERENCE, folder.file("run"));
        if (a < 0 || b < 0) {
            bench.SkipWithError("a window was not mapped");
            return;
        }
        program.push_back(a);
        minimal.push_back(b);
    }
    bench.counters["orvanta_ms"] = median(program);
    bench.counters["minimal_ms"] = median(minimal);
    bench.counters["ratio"] = median(program) / median(minimal);
}
BENCHMARK(BM_StartUp)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
