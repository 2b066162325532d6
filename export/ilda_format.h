#pragma once

#include <cstdint>

namespace orvanta::sequence {

// The ILDA formats a save can write; the value is the header's format code.
enum class IldaFormat : std::uint8_t {
    // Format 0: 3D coordinates, each point's colour an index of the ILDA default palette.
    Indexed = 0,
    // Format 5: 2D coordinates, each point's colour as blue, green and red bytes.
    TrueColor = 5,
};

} // namespace orvanta::sequence
