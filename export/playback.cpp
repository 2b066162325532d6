#include "export/playback.h"

#include <cstdint>
#include <exception>
#include <string>

#include "engine/captions.h"
#include "engine/frame_curve.h"
#include "engine/numeric.h"
#include "export/frame_rule.h"

namespace orvanta::sequence {

using engine::Caption;

void cmdPreviewClick(engine::PatternState& state, engine::FormView& view, SequenceHost& host)
{
    state.Playing = state.Playing != engine::kFalse ? engine::kFalse : engine::kTrue;
    view.captions.setCaption(Caption::cmdPreview, state.Playing != engine::kFalse ? "Stop" : "Preview");
    // Also when the click has just stopped a running playback: the nested run draws frame 1,
    // finds Playing false and ends, and then the interrupted run ends after its own frame.
    PreviewPlay(state, view, host);
}

void PreviewPlay(engine::PatternState& state, engine::FormView& view, SequenceHost& host)
{
    host.DisableControlsForPreview();
    try {
        const std::int32_t count = engine::toNearest<std::int16_t>(state.FrameCount);
        for (std::int32_t i = 1; i <= count; ++i) {
            view.captions.setCaption(Caption::Label10, std::to_string(i));
            // A Stop click, a colour or factor change, or a close of the window runs here.
            host.pumpEvents();
            const FrameArgs args = frameRule(state, i);
            engine::ClickVortelDraw(state, view.preview, args.amplitude, args.complexity, state.PointStep);
            if (state.Playing == engine::kFalse)
                break;
            // The window is closing: end after the frame in hand, before the program exits.
            if (host.closeRequested())
                break;
        }
    } catch (const std::exception&) {
        // Playback has nothing to report: a frame that cannot be computed just ends it, and
        // the button and controls come back as after any other end.
    }
    view.captions.setCaption(Caption::cmdPreview, "Preview");
    state.Playing = engine::kFalse;
    host.EnableControls();
}

} // namespace orvanta::sequence
