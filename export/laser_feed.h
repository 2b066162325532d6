#pragma once

// What a live output sends, whatever its wire: the frames handed to it (the frame on show, or a
// playback's frames in order), the projector profile they go through, what the output shows
// (the frames or the test pattern) and whether it is armed. Every output (IDN, Ether Dream)
// keeps one LaserFeed that the window's thread feeds, and its sender asks a LaserPasses of its
// own for the points of each pass at each frame boundary.
//
// An output is lit only while armed: unarmed, each pass carries the same points, all dark, so
// that the stream keeps its pace and the galvos their path. Disarming ends a lit pass at once
// (mustEndPass()); arming, a new profile, a new frame and the test pattern come in at the next
// frame boundary, within one frame.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "engine/frame.h"
#include "export/laser_points.h"
#include "export/projector_profile.h"

namespace orvanta::sequence {

// The most frames queueFrame() holds waiting: a few seconds of a playback's frames.
inline constexpr std::size_t kLaserMaxQueuedFrames = 256;

// What an output shows.
enum class LaserContent {
    Frames,      // the frames handed over
    TestPattern, // the test pattern (test_pattern.h), for setting up a projector
};

// The window's side of an output's content. Its member functions may be called from any thread;
// none of them waits for more than a few copies.
class LaserFeed {
public:
    // The frame to show from the next frame boundary on, in place of all frames still queued;
    // null shows nothing lit.
    void setFrame(std::shared_ptr<const engine::Frame> frame);

    // Puts a frame after those queued: each frame boundary takes the next queued frame, each
    // frame is sent once, and the last one stays on when the queue runs dry. Beyond
    // kLaserMaxQueuedFrames waiting, the oldest waiting frame is dropped. Null is a frame with
    // nothing lit.
    void queueFrame(std::shared_ptr<const engine::Frame> frame);

    // The profile from the next frame boundary on. Throws std::invalid_argument, naming the
    // field, for a profile with a problem (findProfileProblem); the feed then keeps its own.
    void setProfile(const ProjectorProfile& profile);
    ProjectorProfile profile() const;

    // What the output shows from the next frame boundary on.
    void setContent(LaserContent content);
    LaserContent content() const;

    // Lit from the next frame boundary on.
    void arm();
    // Dark at once: a lit pass gives way (LaserPasses::mustEndPass()).
    void disarm();
    bool isArmed() const;

    // For an output's start: it begins with the frames queued, or else with the last frame
    // handed over.
    void rewind();

private:
    friend class LaserPasses;

    mutable std::mutex m_mutex;
    // The frames still to be taken, the oldest first, and the last one handed over.
    std::deque<std::shared_ptr<const engine::Frame>> m_queue;
    std::shared_ptr<const engine::Frame> m_latest;
    ProjectorProfile m_profile;
    std::uint64_t m_profileVersion = 0;
    LaserContent m_content = LaserContent::Frames;
    std::atomic<bool> m_armed{false};
    std::atomic<std::uint64_t> m_disarms{0};
};

// The points of one pass of the frame.
struct LaserPass {
    std::shared_ptr<const LaserPoints> points; // at least one point
    bool changed = false;                      // other points than the pass before
    bool lit = false;                          // armed: the points carry their colours
    // Why the frame taken at this boundary could not be sent; the one before it goes on.
    std::optional<std::string> frameError;
};

// A sender's side of a feed, for one run of the sender: it is used from that one thread.
class LaserPasses {
public:
    explicit LaserPasses(std::shared_ptr<LaserFeed> feed);

    // At a frame boundary: the points to send for the next pass, from the next queued frame (if
    // any), the profile, the content and the arming as they are now. Before any frame, and for
    // a null or empty one, the points are blankLaserPoints() (through the profile).
    LaserPass next();

    // True when the last pass was lit and the output has been disarmed since it began: the
    // sender stops it at once and sends the next one.
    bool mustEndPass() const;

private:
    std::shared_ptr<LaserFeed> m_feed;
    std::shared_ptr<const LaserPoints> m_framePoints;
    std::shared_ptr<const LaserPoints> m_pattern;
    std::shared_ptr<const LaserPoints> m_sent;
    LaserContent m_sentContent = LaserContent::Frames;
    ProjectorProfile m_profile;
    std::optional<std::uint64_t> m_profileVersion;
    bool m_lit = false;
    std::uint64_t m_disarmsAtPass = 0;
};

} // namespace orvanta::sequence
