#include "export/save.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "engine/captions.h"
#include "engine/frame_curve.h"
#include "engine/numeric.h"
#include "export/frame_rule.h"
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

std::string writeSequence(engine::PatternState& state, engine::FormView& view, SequenceHost& host,
                          OutputFile& out, IldaFormat format)
{
    std::int32_t i = 0;
    try {
        const auto frames = engine::toNearest<std::int32_t>(state.FrameCount);
        // One buffer for the whole save, refilled for every frame and handed to the output
        // in one piece: the file sees one write per frame, never one per byte.
        std::vector<std::uint8_t> buffer;
        buffer.reserve(kIldaHeaderSize + kIldaRecordSize * std::size_t(engine::kMaxPoint));
        for (i = 1; i <= frames; ++i) {
            host.pumpEvents();
            if (host.closeRequested())
                return "the window was closed before the save finished";
            view.captions.setCaption(engine::Caption::Label10, std::to_string(i));
            const FrameArgs args = frameRule(state, i);
            // A refused frame (complexity 0) leaves the previous frame's points in place, and
            // those are what this frame number gets.
            engine::ClickVortelDraw(state, view.picPreview, view.captions, args.amplitude,
                                    args.complexity, state.PointStep);

            buffer.clear();
            appendFrameHeader(buffer, engine::toNearest<std::uint16_t>(state.PointCount),
                              engine::toNearest<std::uint16_t>(i - 1),
                              engine::toNearest<std::uint16_t>(state.FrameCount), format);
            if (format == IldaFormat::TrueColor)
                appendTrueColorFrameRecords(buffer, state);
            else
                appendFrameRecords(buffer, state);
            if (!out.write(buffer.data(), buffer.size()))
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

void VortelSave(engine::PatternState& state, engine::FormView& view, SequenceHost& host)
{
    const std::optional<SaveTarget> target = host.askSavePath();
    if (!target)
        return;
    const std::string& path = target->path;

    host.DisableControlsForSaving();
    std::string reason;
    {
        std::string openError;
        // The output lives only inside this block: leaving it without a commit discards what
        // was written and keeps any older file, before the controls come back.
        std::unique_ptr<OutputFile> out = host.openOutput(path, openError);
        if (!out)
            reason = openError.empty() ? std::string("the file could not be opened") : openError;
        else
            reason = writeSequence(state, view, host, *out, target->format);
    }
    host.EnableControls();
    if (!reason.empty())
        host.showSaveFailure("Could not save \"" + path + "\": " + reason);
}

} // namespace orvanta::sequence
