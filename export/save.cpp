#include "export/save.h"

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/frame.h"
#include "engine/numeric.h"
#include "export/frame_rule.h"
#include "export/frames_ahead.h"
#include "export/ilda_writer.h"

namespace orvanta::sequence {

namespace {

// What the output said went wrong, never empty: an empty reason would read as success.
std::string outputError(const OutputFile& out, const char* fallback)
{
    std::string reason = out.errorString();
    return reason.empty() ? std::string(fallback) : reason;
}

} // namespace

std::string writeSequence(engine::PatternState& state, engine::FormView& view, Host& host, OutputFile& out,
                          IldaFormat format, unsigned threads)
{
    std::int32_t i = 0;
    try {
        const auto frames = engine::toNearest<std::int32_t>(state.FrameCount);
        // Frames are computed ahead on the other threads from a copy of the state; the frames in
        // hand are dropped as soon as a handler run by the event pumping changes what they
        // depend on, so the file is the one a save on this thread alone would write.
        FramesAhead ahead(threads > 1 ? threads : 0, format);
        std::shared_ptr<const engine::PatternState> inputs;
        std::vector<std::uint8_t> buffer;
        for (i = 1; i <= frames; ++i) {
            host.pumpEvents();
            if (view.form.closeRequested())
                return "the window was closed before the save finished";
            view.form.showFrameNumber(i);
            if (!inputs || !sameFrames(*inputs, state)) {
                inputs = std::make_shared<const engine::PatternState>(state);
                ahead.restart(inputs, i, frames);
            }
            ComputedFrame computed = ahead.take(i);
            if (computed.deferred) {
                // A frame without curve points reads the point list before it: computed here,
                // in order, on the state itself.
                const FrameArgs args = frameRule(state, i);
                std::optional<engine::Frame> frame =
                    engine::computeFrame(engine::FrameParameters::of(state), args.amplitude, args.complexity,
                                         state.PointStep, {state.PointX[1], state.PointY[1]});
                computed.refused = !frame;
                if (frame) {
                    computed.frame = std::make_shared<const engine::Frame>(std::move(*frame));
                    try {
                        appendFrame(computed.bytes, *computed.frame, engine::toNearest<std::uint16_t>(i - 1),
                                    engine::toNearest<std::uint16_t>(state.FrameCount), format);
                    } catch (...) {
                        computed.writeError = std::current_exception();
                    }
                }
            }
            if (computed.computeError)
                std::rethrow_exception(computed.computeError);

            const std::vector<std::uint8_t>* bytes = &computed.bytes;
            if (computed.refused) {
                // A refused frame (complexity 0) leaves the previous frame's points in place, and
                // those are what this frame number gets.
                buffer.clear();
                appendFrame(buffer, engine::frameOfPointList(state), engine::toNearest<std::uint16_t>(i - 1),
                            engine::toNearest<std::uint16_t>(state.FrameCount), format);
                bytes = &buffer;
            } else {
                engine::storeFrame(state, *computed.frame);
                view.preview.showFrame(computed.frame);
                if (computed.writeError)
                    std::rethrow_exception(computed.writeError);
            }
            if (!out.write(bytes->data(), bytes->size()))
                return outputError(out, "the file could not be written");
        }
        buffer.clear();
        appendEndHeader(buffer, format);
        if (!out.write(buffer.data(), buffer.size()))
            return outputError(out, "the file could not be written");
    } catch (const engine::ConversionOverflow&) {
        if (i == 0)
            return "the frame count is out of range";
        return "frame " + std::to_string(i) + " has a point outside the range of the file's coordinates";
    } catch (const std::exception& e) {
        return "frame " + std::to_string(i) + " could not be written (" + e.what() + ")";
    }
    if (!out.commit())
        return outputError(out, "the file could not be finished");
    return {};
}

void VortelSave(engine::PatternState& state, engine::FormView& view, Host& host, IldaFormat& format)
{
    const std::optional<SaveTarget> target = host.askSavePath(format);
    // A close asked for while the dialog was open makes it a cancel: nothing is saved.
    if (!target || view.form.closeRequested())
        return;
    format = target->format;
    const std::string& path = target->path;

    view.form.DisableControlsForSaving();
    std::string reason;
    {
        std::string openError;
        // The output lives only inside this block: leaving it without a commit discards what
        // was written and keeps any older file, before the controls come back.
        std::unique_ptr<OutputFile> out = host.openOutput(path, openError);
        if (!out)
            reason = openError.empty() ? std::string("the file could not be opened") : openError;
        else
            reason = writeSequence(state, view, host, *out, format);
    }
    view.form.EnableControls();
    if (!reason.empty())
        host.showSaveFailure("Could not save \"" + path + "\": " + reason);
}

} // namespace orvanta::sequence
