#include "export/laser_points.h"

#include "export/ilda_writer.h"

namespace orvanta::sequence {

namespace {

// Where a format-5 record keeps what a point takes from it.
constexpr std::size_t kRecordXAt = 0; // X high, X low, Y high, Y low
constexpr std::size_t kRecordBlueAt = 5;
constexpr std::size_t kRecordGreenAt = 6;
constexpr std::size_t kRecordRedAt = 7;

} // namespace

LaserPoints laserPointsOf(const engine::Frame& frame)
{
    // The format-5 records are the program's one rule for a point's coordinates and colour;
    // a live output takes them from there, so a laser shows what a saved file holds.
    std::vector<std::uint8_t> records;
    appendTrueColorFrameRecords(records, frame);
    const std::size_t count = records.size() / kIldaRecordSize;
    LaserPoints points(count);
    const std::uint8_t* r = records.data();
    for (std::size_t j = 0; j < count; ++j, r += kIldaRecordSize) {
        LaserPoint& p = points[j];
        p.x = std::int16_t(std::uint16_t((r[kRecordXAt] << 8) | r[kRecordXAt + 1]));
        p.y = std::int16_t(std::uint16_t((r[kRecordXAt + 2] << 8) | r[kRecordXAt + 3]));
        p.red = r[kRecordRedAt];
        p.green = r[kRecordGreenAt];
        p.blue = r[kRecordBlueAt];
    }
    return points;
}

LaserPoints blankLaserPoints()
{
    // A frame scans from its first point to its last; two points make the shortest one.
    return LaserPoints(2);
}

} // namespace orvanta::sequence
