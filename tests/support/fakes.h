#pragma once

// Test doubles for the surfaces frames and envelopes are drawn on, and a drawer that keeps the
// point list of the frames it draws one after another as the preview shows them.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/frame.h"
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

// The read-outs a test follows, by what they show.
enum class Caption { Points };

// Keeps each read-out as the text its control would show, with a count of how often each was set.
class RecordingCaptions {
public:
    void setCaption(Caption control, std::string_view text)
    {
        text_[control] = std::string(text);
        ++count_[control];
    }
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

private:
    std::map<Caption, std::string> text_;
    std::map<Caption, int> count_;
};

// A preview that draws every frame it is shown at once, as drawing operations, and puts its
// point count into the "Points" caption as the window does.
class RecordingPreview : public RecordingSurface {
public:
    explicit RecordingPreview(RecordingCaptions* captions = nullptr) : RecordingSurface(261, 261), m_captions(captions) {}
    explicit RecordingPreview(RecordingCaptions& captions) : RecordingPreview(&captions) {}

    void showFrame(std::shared_ptr<const engine::Frame> frame)
    {
        engine::drawFrame(*frame, *this);
        if (m_captions)
            m_captions->setCaption(Caption::Points, std::to_string(frame->pointCount()));
        shown.push_back(std::move(frame));
    }

    std::vector<std::shared_ptr<const engine::Frame>> shown;

private:
    RecordingCaptions* m_captions;
};

// Draws frames one after another as the preview shows them and keeps the point list of the last
// one, with the colour state it left: a frame that gives no curve points reads point 1 of the list
// before it, and a refused frame leaves the list as it was. The arrays end at the point arrays'
// last index and sit in this order, so that a write past one of them shows in the next field.
struct FrameDrawer {
    static constexpr int kSize = engine::kMaxPoint + 1;
    std::uint8_t cyclePosition = 0;
    std::int16_t pointCount = 0;
    std::array<float, kSize> x{};
    std::array<float, kSize> y{};
    std::array<std::uint8_t, kSize> status{};
    std::int16_t showPoints = 0; // true is -1; any value other than 0 counts as true
    engine::Algorithm algorithm = engine::Algorithm::Float;
    engine::Rgb previewColor = engine::kRed;
    double factor1 = 1.0;
    double factor2 = 1.0;
    engine::ColorChoice colorChoice = engine::ColorChoice::Red;

    engine::FrameParameters parameters() const
    {
        return {algorithm, factor1, factor2, colorChoice, showPoints != 0, previewColor};
    }

    // Computes the frame from the drawer's parameters, keeps its point list and shows it.
    void draw(RecordingPreview& preview, float amplitude, float complexity, std::uint8_t step)
    {
        std::optional<engine::Frame> frame =
            engine::computeFrame(parameters(), amplitude, complexity, step, {x[1], y[1]});
        if (!frame)
            return;
        auto shown = std::make_shared<const engine::Frame>(std::move(*frame));
        take(*shown);
        preview.showFrame(std::move(shown));
    }

    void take(const engine::Frame& frame)
    {
        pointCount = frame.pointCount();
        std::copy(frame.x.begin(), frame.x.end(), x.begin());
        std::copy(frame.y.begin(), frame.y.end(), y.begin());
        const std::size_t first = frame.writesStartStatus ? 0 : 1;
        std::copy(frame.status.begin() + std::ptrdiff_t(first), frame.status.end(),
                  status.begin() + std::ptrdiff_t(first));
        cyclePosition = frame.cyclePositionAfter;
        previewColor = frame.previewColorAfter;
    }
};

} // namespace orvanta::testing
