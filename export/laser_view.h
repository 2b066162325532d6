#pragma once

// The laser view: the preview's picture of the beam as the scanners draw it.

#include "engine/frame.h"
#include "engine/surface.h"
#include "export/scanner_model.h"

namespace orvanta::sequence {

// v0: the beam's speed, in ILDA units per second, up to which a lit stretch is drawn in its
// full colour; a faster one is drawn at v0 / v of it (the light a stretch gets falls as 1 / v).
// 10^8 units a second is about 390,600 preview pixels or 1,526 full scales a second. The
// start-up frame (633 points) drawn by the 30K scanner at 30,000 points per second sweeps its
// lit stretches at 25,000 to 385,000 pixels a second (half of them above 358,000), all below
// v0: it is drawn in its full colours, exactly as bright as the preview draws it, and a frame
// draws fainter only where its beam moves faster than anywhere in the start-up frame (at point
// step 30, about 500,000 pixels a second, at about 0.78). A dwell cannot be brighter than the
// colour itself, so nothing is lost at the slow end; v0 at the median speed instead would dim
// half of the start-up frame by up to 7 %.
inline constexpr double kFullBrightnessSpeed = 1.0e8;

// The preview pixel of an ILDA position: the writer's conversion turned back, so that a point
// lands where the preview draws it (to its nearest whole pixel, as the file holds it).
engine::FramePoint previewPointOf(double ildaX, double ildaY);

// The brightness of a lit stretch the beam sweeps at `speed` ILDA units per second: min(1, v0 / v).
double beamBrightness(double speed);

// `color` at that brightness, each channel to nearest.
engine::Rgb dimmed(engine::Rgb color, double brightness);

// Draws the frame as the scanner's path shows it, from a clear: every lit stretch of the beam
// between two sub-samples as a line in its point's colour at the brightness of its speed; the
// blanked moves not at all; with the frame's points shown, a white dot at each lit point's
// simulated position, as the preview puts a dot under each point. Sub-samples closer together
// than a pixel are drawn as one line where the colour stays the same. The ideal scanner's path
// is drawn as the preview draws the frame (engine::drawFrame). `path` is simulateScan's path of
// this frame.
void drawLaserView(const engine::Frame& frame, const ScanPath& path, engine::Surface& surface);

// The same picture straight from the model, the path drawn while it is computed and not kept,
// which takes less time and memory; returns the frame's scan figures. What a view of the frames
// on show calls. Throws as simulateScan does, before anything is drawn.
ScanFigures drawLaserView(const engine::Frame& frame, const ScanModel& model, engine::Surface& surface);

} // namespace orvanta::sequence
