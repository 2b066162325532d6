#pragma once

// An Ether Dream DAC of the tests' own, written from the public protocol description on its own
// (its byte layouts are spelled out here, not taken from export/): a TCP server on a loopback
// address that plays the points of its buffer at the rate the client began with, answers every
// command as the DAC does, records what it played and the commands it was sent, and, when asked,
// broadcasts its status to the loopback network (127.255.255.255, UDP port 7654) once every
// interval. It can be told to answer the next data command with "invalid" or "buffer full", and
// to drop its client as a DAC that goes away does.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvanta::sequence::testing {

class EtherDreamEmulator {
public:
    struct Options {
        std::string address = "127.0.0.1"; // the loopback address it listens on
        std::uint16_t port = 0;             // 0: one the system picks
        std::uint16_t capacity = 1800;      // points
        std::uint32_t maxPointRate = 100000;
        std::array<std::uint8_t, 6> mac{0x00, 0x04, 0xa3, 0x12, 0x34, 0x56};
        // Broadcast the status every interval; zero: never.
        std::chrono::milliseconds broadcastInterval{0};
        std::uint16_t broadcastPort = 7654;
    };

    // A point as the DAC played it.
    struct Point {
        std::uint16_t control = 0;
        std::int16_t x = 0, y = 0;
        std::uint16_t r = 0, g = 0, b = 0, i = 0, u1 = 0, u2 = 0;
        bool operator==(const Point&) const = default;
    };

    // What it saw and did; a copy.
    struct Record {
        std::string commands;              // the command bytes in the order they came
        std::vector<std::uint32_t> begins; // the rate of each begin
        std::vector<Point> played;
        std::uint64_t underruns = 0;       // times the buffer ran dry while playing
        std::uint64_t refusals = 0;        // answers other than 'a' it gave
        // The least buffer fullness a data command found while playing, from the second data
        // command after each begin on; -1 before.
        std::int64_t lowestFullness = -1;
        std::uint64_t connections = 0;
        // The longest the emulator itself went unscheduled while playing: a stall of its own
        // longer than the buffer holds shows as an under-run that is none of the client's doing.
        std::chrono::microseconds longestStall{0};
        bool realTime = false; // the system let it run before the ordinary threads
        bool emergencyStopped = false;     // its light engine is in the emergency stop
        std::uint8_t playbackState = 0;
    };

    explicit EtherDreamEmulator(Options options);
    EtherDreamEmulator() : EtherDreamEmulator(Options{}) {}
    ~EtherDreamEmulator();
    EtherDreamEmulator(const EtherDreamEmulator&) = delete;
    EtherDreamEmulator& operator=(const EtherDreamEmulator&) = delete;

    std::uint16_t port() const { return m_port; }
    const Options& options() const { return m_options; }

    Record record() const;
    // Waits until the record satisfies `done`; false after the timeout.
    // `done` sees the record in place, under the emulator's lock: keep it short.
    bool waitFor(const std::function<bool(const Record&)>& done, std::chrono::milliseconds timeout);

    // The next data command is answered with this response ('I' or 'F'); 'I' also leaves the
    // stream idle, as a DAC that lost it does; 'F' leaves it playing. The points are dropped.
    void refuseNextData(char response);
    // Runs the buffer dry now, as a stalled stream does: the DAC stops with its under-run flag.
    void runDry();
    // The DAC's own emergency stop (its interlock or button): the light engine stops and stays so
    // until a client clears it.
    void pressEmergencyStop();
    // Closes the client's connection now and, with `forGood`, takes no more.
    void dropClient(bool forGood);
    // While held, a client's connection waits in the listening socket's queue, unanswered: the
    // client's start goes no further than its connect until the hold ends.
    void holdConnections(bool held);

private:
    void serve();
    void advance(std::chrono::steady_clock::time_point now);
    void handleInput();
    bool takeCommand(); // one whole command from m_in; false when it is not all there
    void answer(std::uint8_t response, std::uint8_t command);
    std::vector<std::uint8_t> statusBytes() const;
    void broadcast();
    void closeClient();

    Options m_options;
    std::uint16_t m_port = 0;
    int m_listen = -1;
    int m_client = -1;
    int m_udp = -1;
    int m_wake = -1;
    std::atomic<bool> m_quit{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    Record m_record;
    std::vector<Point> m_buffer; // played from m_bufferAt on
    std::size_t m_bufferAt = 0;
    std::vector<std::uint8_t> m_in;
    std::uint8_t m_lightEngine = 0;
    std::uint8_t m_playback = 0;
    std::uint16_t m_playbackFlags = 0;
    std::uint32_t m_rate = 0;
    std::uint32_t m_pointCount = 0;
    std::uint64_t m_dataSinceBegin = 0;
    std::chrono::steady_clock::time_point m_beganAt;
    std::uint64_t m_playedSinceBegin = 0;
    char m_refuseNext = 0;
    bool m_dropNow = false;
    bool m_dropForGood = false;
    bool m_holdConnections = false;
    std::chrono::steady_clock::time_point m_nextBroadcast;
    std::chrono::steady_clock::time_point m_lastTurn;
};

} // namespace orvanta::sequence::testing
