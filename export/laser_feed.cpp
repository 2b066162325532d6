#include "export/laser_feed.h"

#include <stdexcept>
#include <utility>

#include "export/test_pattern.h"

namespace orvanta::sequence {

void LaserFeed::setFrame(std::shared_ptr<const engine::Frame> frame)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_queue.clear();
    m_queue.push_back(frame);
    m_latest = std::move(frame);
}

void LaserFeed::queueFrame(std::shared_ptr<const engine::Frame> frame)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A playback faster than the laser (as fast as possible, say) would let the queue grow
    // without end: past the bound the oldest waiting frame goes, so the laser skips ahead and
    // stays a few seconds behind at most.
    if (m_queue.size() >= kLaserMaxQueuedFrames)
        m_queue.pop_front();
    m_queue.push_back(frame);
    m_latest = std::move(frame);
}

void LaserFeed::setProfile(const ProjectorProfile& profile)
{
    if (const auto problem = findProfileProblem(profile))
        throw std::invalid_argument("projector profile: " + problem->field + " " + problem->message);
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_profile = profile;
    ++m_profileVersion;
}

ProjectorProfile LaserFeed::profile() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_profile;
}

void LaserFeed::setContent(LaserContent content)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_content = content;
}

LaserContent LaserFeed::content() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_content;
}

void LaserFeed::arm()
{
    m_armed = true;
}

void LaserFeed::disarm()
{
    // The count first: a sender that sees the output dark also sees that its pass must end.
    ++m_disarms;
    m_armed = false;
}

bool LaserFeed::isArmed() const
{
    return m_armed;
}

void LaserFeed::rewind()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_queue.empty())
        m_queue.push_back(m_latest);
}

LaserPasses::LaserPasses(std::shared_ptr<LaserFeed> feed)
    : m_feed(std::move(feed)), m_framePoints(std::make_shared<const LaserPoints>(blankLaserPoints()))
{
}

LaserPass LaserPasses::next()
{
    LaserPass pass;
    std::optional<std::shared_ptr<const engine::Frame>> taken;
    bool profileChanged = false;
    LaserContent content = LaserContent::Frames;
    {
        const std::lock_guard<std::mutex> lock(m_feed->m_mutex);
        if (!m_feed->m_queue.empty()) {
            taken = std::move(m_feed->m_queue.front());
            m_feed->m_queue.pop_front();
        }
        if (m_profileVersion != m_feed->m_profileVersion) {
            m_profile = m_feed->m_profile;
            m_profileVersion = m_feed->m_profileVersion;
            profileChanged = true;
        }
        content = m_feed->m_content;
    }
    // The count before the arming, as disarm() changes them the other way round.
    m_disarmsAtPass = m_feed->m_disarms;
    const bool lit = m_feed->m_armed;

    bool frameChanged = false;
    // The frame's points outside the lock: the window's thread never waits for them.
    if (taken) {
        try {
            LaserPoints points = *taken ? laserPointsOf(**taken) : LaserPoints{};
            if (points.empty())
                points = blankLaserPoints();
            m_framePoints = std::make_shared<const LaserPoints>(std::move(points));
            frameChanged = true;
        } catch (const std::exception& e) {
            pass.frameError = std::string("Frame not sent: ") + e.what();
        }
    }
    const bool pattern = content == LaserContent::TestPattern;
    if (pattern && !m_pattern)
        m_pattern = std::make_shared<const LaserPoints>(testPatternPoints());
    const LaserPoints& source = pattern ? *m_pattern : *m_framePoints;

    if (!m_sent || (frameChanged && !pattern) || content != m_sentContent || profileChanged || lit != m_lit) {
        LaserPoints points = projectPoints(source, m_profile);
        if (!lit) {
            for (LaserPoint& p : points)
                p.red = p.green = p.blue = 0;
        }
        m_sent = std::make_shared<const LaserPoints>(std::move(points));
        m_sentContent = content;
        m_lit = lit;
        pass.changed = true;
    }
    pass.points = m_sent;
    pass.lit = m_lit;
    return pass;
}

bool LaserPasses::mustEndPass() const
{
    return m_lit && m_feed->m_disarms != m_disarmsAtPass;
}

} // namespace orvanta::sequence
