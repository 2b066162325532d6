#pragma once

// The projector profile's file: a JSON object {"format": "orvanta-projector", "version": 1, ...}
// with the profile's fields (flip, size, rotation, offset, corners, horizon, brightness,
// colorShift), each optional with its default. Qt Core only, so that every layer above the
// export library can read and write it.

#include <optional>

#include <QByteArray>
#include <QString>

#include "export/output_file.h"
#include "export/projector_profile.h"

namespace orvanta::document {

inline constexpr char kProjectorFileFormat[] = "orvanta-projector";
inline constexpr int kProjectorFileVersion = 1;

// What is wrong with a profile, in the user's language: the field by its name in the file, and why.
QString profileProblemText(const sequence::ProfileProblem& problem);

// The profile in a file's text, or nothing with *error set to the field at fault and why (a
// field of the wrong type or out of range, a negative colour shift, corners that are not a
// convex quadrilateral, not JSON, another format or version).
std::optional<sequence::ProjectorProfile> parseProjectorProfile(const QByteArray& json, QString* error);

// The file's text for a profile, every field written.
QByteArray projectorProfileJson(const sequence::ProjectorProfile& profile);

// Reads a profile file; on failure nothing, with *error a message that names the file and the field.
std::optional<sequence::ProjectorProfile> readProjectorFile(const QString& path, QString* error);

// Writes a profile file through the output files, as a design file is written: the older file is
// replaced only once the new one is complete. Gives an empty text on success, else a message that
// names the file and the reason.
QString writeProjectorFile(sequence::OutputFiles& files, const QString& path, const sequence::ProjectorProfile& profile);

} // namespace orvanta::document
