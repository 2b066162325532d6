#pragma once

// Test doubles for the surfaces the program logic draws on and the window it reports to.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/form_view.h"
#include "engine/frame.h"
#include "engine/frame_curve.h"
#include "engine/pattern_state.h"
#include "engine/surface.h"

namespace orvanta::testing {

// One drawing operation as a surface received it.
struct SurfaceOp {
    enum Kind { Clear, ForeColor, DrawWidth, Line, LineWithColor, Point, KeepBackground, SetPointer };
    Kind kind;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    engine::Rgb color = 0; // the colour the operation draws in (fore colour for Line and Point)
    int width = 0;         // the drawing width in effect
    int value = 0;         // pointer code
};

// A surface that records every operation, tracking fore colour and width as a real one would.
class RecordingSurface : public engine::Surface {
public:
    explicit RecordingSurface(float width = 495, float height = 103) : m_width(width), m_height(height) {}

    float clientWidth() const override { return m_width; }
    float clientHeight() const override { return m_height; }
    void clear() override { ops.push_back({SurfaceOp::Clear}); }
    void setForeColor(engine::Rgb c) override { fore = c; ops.push_back({SurfaceOp::ForeColor, 0, 0, 0, 0, c, drawWidth}); }
    void setDrawWidth(int w) override { drawWidth = w; ops.push_back({SurfaceOp::DrawWidth, 0, 0, 0, 0, fore, w}); }
    void line(float x1, float y1, float x2, float y2) override { ops.push_back({SurfaceOp::Line, x1, y1, x2, y2, fore, drawWidth}); }
    void lineWithColor(float x1, float y1, float x2, float y2, engine::Rgb c) override
    {
        ops.push_back({SurfaceOp::LineWithColor, x1, y1, x2, y2, c, drawWidth});
    }
    void point(float x, float y) override { ops.push_back({SurfaceOp::Point, x, y, x, y, fore, drawWidth}); }
    void keepImageAsBackground() override { ops.push_back({SurfaceOp::KeepBackground}); }
    void setPointer(engine::Pointer p) override
    {
        pointer = p;
        ops.push_back({SurfaceOp::SetPointer, 0, 0, 0, 0, 0, 0, int(p)});
    }

    // The operations of the given kind, in order.
    std::vector<SurfaceOp> opsOf(SurfaceOp::Kind kind) const
    {
        std::vector<SurfaceOp> r;
        for (const auto& op : ops)
            if (op.kind == kind)
                r.push_back(op);
        return r;
    }

    std::vector<SurfaceOp> ops;
    engine::Rgb fore = 0;
    int drawWidth = 1;
    engine::Pointer pointer = engine::Pointer::Arrow;

private:
    float m_width;
    float m_height;
};

// The window's controls that show what the logic reports, by their window names.
enum class Caption { Label3, Label4, Label9, Label10, Label13, Label14, cmdPreview };

// A window that keeps each report as the text its control would show, with a count of how often
// each was set; the lock-out calls go to `log` and the close request is read from `closing`,
// when given.
class RecordingCaptions : public engine::Form {
public:
    void setCaption(Caption control, std::string_view text)
    {
        text_[control] = std::string(text);
        ++count_[control];
    }

    void showBreakpointCount(engine::Envelope envelope, std::int16_t count) override
    {
        setCaption(envelope == engine::Envelope::Amplitude ? Caption::Label3 : Caption::Label4, std::to_string(count));
    }
    void showPointerReadout(engine::Envelope envelope, const std::string& readout) override
    {
        setCaption(envelope == engine::Envelope::Amplitude ? Caption::Label13 : Caption::Label14, readout);
    }
    void showFrameNumber(std::int32_t frame) override { setCaption(Caption::Label10, std::to_string(frame)); }
    void showPlaying(bool playing) override { setCaption(Caption::cmdPreview, playing ? "Stop" : "Preview"); }
    void DisableControlsForPreview() override { note("DisableControlsForPreview"); }
    void DisableControlsForSaving() override { note("DisableControlsForSaving"); }
    void EnableControls() override { note("EnableControls"); }
    bool closeRequested() const override { return closing && *closing; }

    std::string text(Caption c) const
    {
        auto it = text_.find(c);
        return it == text_.end() ? std::string() : it->second;
    }
    int count(Caption c) const
    {
        auto it = count_.find(c);
        return it == count_.end() ? 0 : it->second;
    }

    std::vector<std::string>* log = nullptr;
    const bool* closing = nullptr;

private:
    void note(const char* call)
    {
        if (log)
            log->push_back(call);
    }

    std::map<Caption, std::string> text_;
    std::map<Caption, int> count_;
};

// A preview that draws every frame it is shown at once, as drawing operations, and puts its
// point count into the "Points" caption as the window does.
class RecordingPreview : public RecordingSurface, public engine::FrameDisplay {
public:
    explicit RecordingPreview(RecordingCaptions* captions = nullptr) : RecordingSurface(261, 261), m_captions(captions) {}
    explicit RecordingPreview(RecordingCaptions& captions) : RecordingPreview(&captions) {}

    void showFrame(std::shared_ptr<const engine::Frame> frame) override
    {
        engine::drawFrame(*frame, *this);
        if (m_captions)
            m_captions->setCaption(Caption::Label9, std::to_string(frame->pointCount()));
        shown.push_back(std::move(frame));
    }

    std::vector<std::shared_ptr<const engine::Frame>> shown;

private:
    RecordingCaptions* m_captions;
};

// A preview and two panels of the window's sizes, with recorded captions.
struct FakeForm {
    RecordingCaptions captions;
    RecordingPreview preview{captions};
    RecordingSurface amplitude{495, 103};
    RecordingSurface complex{495, 103};
    engine::FormView view{preview, amplitude, complex, captions};
};

// A copy of the state with one more frame drawn on it: what the window must hold after drawing
// that frame itself.
inline engine::PatternState withFrame(engine::PatternState copy, float amplitude, float complexity,
                                      std::uint8_t step)
{
    FakeForm fake;
    engine::ClickVortelDraw(copy, fake.preview, amplitude, complexity, step);
    return copy;
}

} // namespace orvanta::testing
