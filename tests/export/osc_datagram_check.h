#pragma once

// What must hold for any datagram at all, however malformed: shared by the corpus test and the
// fuzz target. Gives what failed, or an empty text.

#include <cstdint>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/design.h"
#include "engine/limits.h"
#include "envelope/presets.h"
#include "export/osc_commands.h"
#include "export/osc_packet.h"

namespace orvanta::sequence::testing {

// True when a command's values are within the ranges its control takes.
inline bool commandInRange(const OscCommand& command)
{
    namespace limits = engine::limits;
    if (const auto* c = std::get_if<OscPreset>(&command))
        return c->index < envelope::presets().size();
    if (const auto* c = std::get_if<OscAlgorithm>(&command))
        return std::size_t(c->algorithm) < limits::kAlgorithmKeys.size();
    if (const auto* c = std::get_if<OscColor>(&command))
        return std::size_t(c->color) < limits::kColorKeys.size();
    if (const auto* c = std::get_if<OscFactor>(&command))
        return c->scroll >= limits::kFactorScrollMin && c->scroll <= limits::kFactorScrollMax;
    if (const auto* c = std::get_if<OscPointStep>(&command))
        return c->degrees >= limits::kMinPointStep && c->degrees <= limits::kMaxPointStep;
    if (const auto* c = std::get_if<OscFrameCount>(&command))
        return engine::isReachableFrameCount(float(c->count));
    if (const auto* c = std::get_if<OscPanelPress>(&command))
        return c->column >= limits::kFirstColumn && c->column <= limits::kLastColumn && c->row >= limits::kTopRow &&
               c->row <= limits::kBottomRow;
    if (const auto* c = std::get_if<OscShowFrame>(&command))
        return c->number >= 1 && c->number <= limits::kMaxFrames;
    return true;
}

inline std::string checkDatagram(std::span<const std::uint8_t> datagram)
{
    const OscPacket packet = parseOscPacket(datagram);
    if (packet.dropped < 0 || (packet.dropped > 0) == packet.problem.empty())
        return "dropped count and problem disagree";
    // The parser is strict, so a datagram that is one sound message is that message's encoding
    // (with the type tag string that an old sender may leave out).
    if (!datagram.empty() && datagram[0] == '/' && packet.dropped == 0) {
        if (packet.messages.size() != 1)
            return "a sound message datagram gave other than one message";
        const std::vector<std::uint8_t> encoded = encodeOscMessage(packet.messages[0]);
        std::vector<std::uint8_t> bare(datagram.begin(), datagram.end());
        if (encoded != bare) {
            bare.insert(bare.end(), {',', 0, 0, 0});
            if (encoded != bare)
                return "a sound message does not encode back to its datagram";
        }
    }
    for (const OscMessage& m : packet.messages) {
        const std::vector<std::uint8_t> encoded = encodeOscMessage(m);
        const OscPacket again = parseOscPacket(encoded);
        if (again.messages.size() != 1 || encodeOscMessage(again.messages[0]) != encoded)
            return "an encoded message does not parse back to itself: " + m.address;
        const OscTranslation t = translateOscMessage(m);
        if (t.command && t.isRefused())
            return "a command that is also refused: " + t.refusal;
        if (t.command && !commandInRange(*t.command))
            return "a command out of its control's range from " + m.address;
    }
    return {};
}

} // namespace orvanta::sequence::testing
