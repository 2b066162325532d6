#include "export/playback.h"

#include <cstdint>
#include <exception>
#include <string>

#include "engine/frame_curve.h"
#include "engine/numeric.h"
#include "export/frame_rule.h"

namespace orvanta::sequence {

void cmdPreviewClick(engine::PatternState& state, engine::FormView& view, Host& host)
{
    state.Playing = state.Playing != engine::kFalse ? engine::kFalse : engine::kTrue;
    view.form.showPlaying(state.Playing != engine::kFalse);
    // Also when the click has just stopped a running playback: the nested run draws frame 1,
    // finds Playing false and ends, and then the interrupted run ends after its own frame.
    PreviewPlay(state, view, host);
}

void PreviewPlay(engine::PatternState& state, engine::FormView& view, Host& host)
{
    view.form.DisableControlsForPreview();
    try {
        const std::int32_t count = engine::toNearest<std::int16_t>(state.FrameCount);
        for (std::int32_t i = 1; i <= count; ++i) {
            view.form.showFrameNumber(i);
            // A Stop click, a colour or factor change, or a close of the window runs here.
            host.pumpEvents();
            const FrameArgs args = frameRule(state, i);
            engine::ClickVortelDraw(state, view.preview, args.amplitude, args.complexity, state.PointStep);
            if (state.Playing == engine::kFalse)
                break;
            // The window is closing: end after the frame in hand, before the program exits.
            if (view.form.closeRequested())
                break;
        }
    } catch (const std::exception&) {
        // Playback has nothing to report: a frame that cannot be computed just ends it, and
        // the button and controls come back as after any other end.
    }
    view.form.showPlaying(false);
    state.Playing = engine::kFalse;
    view.form.EnableControls();
}

} // namespace orvanta::sequence
