/*
 * Walks a byte buffer header by header, turns it into frames of records and gathers each deviation
 * as a text, so that one run can report several. The walk gives up at once where the place of the
 * next header is no longer known: a truncated header, a missing signature or too few record bytes.
 * Other deviations are noted and the walk goes on. A second pass then checks the frames against
 * their position, their total and the rules for points, since the number of frames is known only
 * after the walk.
 */
#pragma once

// An independent reader of the ILDA files the program writes, for the tests: it parses a file
// into frames and records and lists everything that a well-formed file of this program, in
// format 0 (3D, palette indices) or format 5 (2D, true colour), must not contain. The program
// itself never reads ILDA files.

#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace orvanta::testing {

struct IldaRecord {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t z = 0;       // format 0 only
    std::uint8_t status = 0;
    std::uint8_t color = 0;   // the palette index, format 0 only
    std::uint8_t red = 0;     // the true colour, format 5 only
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

struct IldaFrame {
    std::string name;
    std::string company;
    int number = 0;
    int total = 0;
    int head = 0;
    std::vector<IldaRecord> records;
};

// After an early return the frames read so far stay in the list, but the second pass has not
// checked them and no missing end header is reported.
struct IldaFile {
    int format = 0;
    std::vector<IldaFrame> frames;
    bool endHeader = false;
    std::vector<std::string> errors; // empty when the file is sound
};

// High byte first, as an unsigned value from 0 to 65535: the bytes 1 and 2 give 258. Two readable
// bytes are needed at the pointer; callers cast where the field is signed.
inline int be16(const std::uint8_t* p)
{
    return (p[0] << 8) | p[1];
}

// Parses and checks a whole file, all of whose headers must carry `format`: 0 or 5.
inline IldaFile readIlda(const std::vector<std::uint8_t>& bytes, int format = 0)
{
    IldaFile file;
    file.format = format;
    auto fail = [&](std::string what) { file.errors.push_back(std::move(what)); };
    // Stops here because the record branch below takes whatever is not 0 as format 5.
    if (format != 0 && format != 5) {
        fail("the program writes no format " + std::to_string(format));
        return file;
    }
    static const std::set<int> palette = {0, 16, 24, 40, 48, 56};
    // The six colours as red, green, blue; black only on blanked points.
    static const std::set<std::array<int, 3>> colours = {
        {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}, {255, 255, 0}, {255, 0, 255}};
    // The figure stays within 127 +- 115.46 on both axes: 116 steps of 256 either side of 0.
    constexpr int reach = 116 * 256;

    std::size_t at = 0;
    while (at < bytes.size()) {
        // The position never passes the size, so this unsigned difference cannot wrap round.
        if (bytes.size() - at < 32) {
            fail("truncated header at byte " + std::to_string(at));
            return file;
        }
        const std::uint8_t* h = bytes.data() + at;
        if (std::memcmp(h, "ILDA", 4) != 0) {
            fail("no signature at byte " + std::to_string(at));
            return file;
        }
        if (h[4] || h[5] || h[6])
            fail("reserved bytes not zero at byte " + std::to_string(at));
        // Only noted: the records are still decoded in the format the caller asked for, and both
        // layouts take 8 bytes a record, so the walk keeps its step.
        if (h[7] != format)
            fail("format " + std::to_string(h[7]) + " at byte " + std::to_string(at));
        const int records = be16(h + 24);
        // A record count of zero marks the end header, so a frame without records cannot be told
        // from it. Its two 8-byte name fields are checked as one text of 16.
        if (records == 0) {
            const std::string name(reinterpret_cast<const char*>(h + 8), 16);
            if (name != "End Of File     ")
                fail("end header name '" + name + "'");
            for (int k = 24; k < 32; ++k)
                if (h[k])
                    fail("end header byte " + std::to_string(k) + " not zero");
            file.endHeader = true;
            at += 32;
            if (at != bytes.size())
                fail(std::to_string(bytes.size() - at) + " bytes after the end header");
            break;
        }
        IldaFrame frame;
        frame.name.assign(reinterpret_cast<const char*>(h + 8), 8);
        frame.company.assign(reinterpret_cast<const char*>(h + 16), 8);
        frame.number = be16(h + 26);
        frame.total = be16(h + 28);
        frame.head = h[30];
        if (h[31])
            fail("reserved header byte not zero");
        at += 32;
        // Checked before any record is read, as the loop below relies on the count from the
        // header.
        if (bytes.size() - at < std::size_t(records) * 8) {
            fail("frame " + std::to_string(frame.number) + " claims more records than the file holds");
            return file;
        }
        for (int j = 0; j < records; ++j) {
            const std::uint8_t* r = bytes.data() + at + std::size_t(j) * 8;
            IldaRecord rec;
            // The cast brings back the sign: the bytes 0xFF 0x00 give 65280, which becomes -256.
            rec.x = std::int16_t(be16(r));
            rec.y = std::int16_t(be16(r + 2));
            if (format == 0) {
                rec.z = std::int16_t(be16(r + 4));
                rec.status = r[6];
                rec.color = r[7];
            } else {
                // Without a z the status moves up from byte 6 to byte 4, and the colour follows as
                // blue, green, red.
                rec.status = r[4];
                rec.blue = r[5];
                rec.green = r[6];
                rec.red = r[7];
            }
            frame.records.push_back(rec);
        }
        at += std::size_t(records) * 8;
        file.frames.push_back(std::move(frame));
    }
    if (!file.endHeader)
        fail("no end header");

    const int n = int(file.frames.size());
    for (int i = 0; i < n; ++i) {
        const auto& f = file.frames[std::size_t(i)];
        const std::string where = "frame " + std::to_string(i) + ": ";
        if (f.number != i)
            fail(where + "numbered " + std::to_string(f.number));
        if (f.total != n)
            fail(where + "total " + std::to_string(f.total) + " of " + std::to_string(n));
        if (f.name != "        " || f.company != "Vortelix" || f.head != 0)
            fail(where + "name, company or head");
        for (std::size_t j = 0; j < f.records.size(); ++j) {
            const auto& r = f.records[j];
            const bool last = j + 1 == f.records.size();
            if (r.status != 0 && r.status != 64 && r.status != 192)
                fail(where + "status " + std::to_string(r.status));
            // Fails both ways: a last record without 192, and an earlier record with it. As 192 is
            // 128 + 64, the last record must be blanked too.
            if ((r.status == 192) != last)
                fail(where + "last-point bit on record " + std::to_string(j));
            if (format == 0 && !palette.count(r.color))
                fail(where + "colour " + std::to_string(r.color));
            if (format == 5) {
                const std::array<int, 3> rgb{r.red, r.green, r.blue};
                const bool black = rgb == std::array<int, 3>{0, 0, 0};
                // Bit 64 is also set in 192, so the last record has to be black as well. A lit
                // point must have one of the six colours, which makes a lit black point an error.
                if ((r.status & 64) ? !black : !colours.count(rgb))
                    fail(where + "colour " + std::to_string(r.red) + "," + std::to_string(r.green) + ","
                         + std::to_string(r.blue) + " with status " + std::to_string(r.status)
                         + " on record " + std::to_string(j));
            }
            // Coordinates must be whole multiples of 256. In format 5 z keeps its initial 0, so
            // that part of the test holds there by itself.
            if ((r.x & 0xff) || (r.y & 0xff) || r.z != 0)
                fail(where + "low bytes or z not zero");
            if (r.x < -reach || r.x > reach || r.y < -reach || r.y > reach)
                fail(where + "point outside the figure's range");
        }
    }
    return file;
}

} // namespace orvanta::testing
