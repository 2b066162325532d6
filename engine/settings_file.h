#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace orvanta::engine {

// The name of the settings file, kept in the working directory.
inline constexpr const char* kSettingsFileName = "vortel.dat";

// What the settings file holds as it is read: the step at offset 0 (16-bit little-endian)
// and the show-points flag byte at offset 2; bytes past the end of the file read as 0.
struct StoredSettings {
    std::int16_t step = 0;
    std::uint8_t flag = 0;
};

// Opens the file for reading and writing (creating it empty when absent), or for reading only
// when it cannot be written, and reads it. Gives nothing when the file cannot be opened or read,
// and when the name is a symbolic link or anything else that is not a regular file.
std::optional<StoredSettings> readSettingsFile(const std::string& path);

// Writes the slider value as a 32-bit little-endian integer at offset 0, then the flag byte
// at offset 2, without truncating the file. Gives false when the file cannot be written, and
// writes nothing when the name is a symbolic link or anything else that is not a regular file.
bool writeSettingsFile(const std::string& path, std::int32_t sliderValue, std::uint8_t flag);

} // namespace orvanta::engine
