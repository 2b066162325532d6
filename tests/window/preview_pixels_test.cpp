// The preview's pixels against the drawing it had before lines one pixel wide were set straight
// into the image: a QPainter on the image, clipped to it, without antialiasing, a pen of the
// line's colour and width (round caps at width 1), a wider line being its flat-ended body with a
// dot on each end. The reference below is that drawing, kept as it was.

#include <random>

#include <QPainter>
#include <gtest/gtest.h>

#include "engine/design.h"
#include "envelope/presets.h"
#include "export/frame_rule.h"
#include "window/surface_widget.h"

namespace orvanta::window {
namespace {

// Puts the same drawing on the widget and on a reference surface and requires the two images to
// match pixel for pixel. One test feeds both a seeded run of random lines and dots; the other
// shows frames of preset designs on the widget with showFrame and draws them on the reference with
// engine::drawFrame. Colour and width stay set on a surface from one call to the next, so both
// must be given the same ones before a stroke. samePixels then judges the finished images.
QRgb pixelOf(engine::Rgb c)
{
    return qRgb(engine::redOf(c), engine::greenOf(c), engine::blueOf(c));
}

// The drawing as the preview did it: every operation at once, lines through QPainter.
class ReferenceSurface : public engine::Surface {
public:
    ReferenceSurface(QSize size, QColor background)
        : m_image(size, QImage::Format_RGB32)
        , m_back(background)
    {
        // A QImage made from a size and format starts with undefined pixels, so it needs this fill
        // before any comparison.
        m_image.fill(m_back);
    }
    float clientWidth() const override { return float(m_image.width()); }
    float clientHeight() const override { return float(m_image.height()); }
    // Goes back to the plain background colour: keepImageAsBackground does nothing here, so no
    // earlier drawing returns.
    void clear() override { m_image.fill(m_back); }
    void setForeColor(engine::Rgb color) override { m_fore = color & 0xffffffu; }
    // Zero and negative widths draw as 1, so the pen never gets Qt's special width 0.
    void setDrawWidth(int width) override { m_width = std::clamp(width, 1, 255); }
    void line(float x1, float y1, float x2, float y2) override { lineWithColor(x1, y1, x2, y2, m_fore); }
    // The colour holds for this call alone; m_fore stays as it was for later lines and points.
    void lineWithColor(float x1, float y1, float x2, float y2, engine::Rgb color) override
    {
        QPainter painter(&m_image);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setClipRect(m_image.rect());
        // Above width 1 the body stops flat at its end points, because the dots below supply the
        // ends; another cap would add pixels of its own.
        const Qt::PenCapStyle cap = m_width == 1 ? Qt::RoundCap : Qt::FlatCap;
        painter.setPen(QPen(QColor::fromRgb(pixelOf(color & 0xffffffu)), m_width, Qt::SolidLine, cap, Qt::RoundJoin));
        const QLineF line(x1, y1, x2, y2);
        painter.drawLines(&line, 1);
        // The painter lets go of the image before dot writes into it directly.
        painter.end();
        if (m_width > 1) {
            dot(x1, y1, m_width, pixelOf(color & 0xffffffu));
            dot(x2, y2, m_width, pixelOf(color & 0xffffffu));
        }
    }
    void point(float x, float y) override { dot(x, y, m_width, pixelOf(m_fore)); }
    void keepImageAsBackground() override {}
    void setPointer(engine::Pointer) override {}
    const QImage& image() const { return m_image; }

private:
    // Fills the pixels whose centres lie within a disc of the given width, measured in half pixels
    // so that even widths stay whole numbers. An even width has no middle pixel and reaches one
    // further right and down: width 2 gives offsets 0 and 1, a 2 by 2 block. At width 4 the
    // offsets run from -1 to 2 and u from -3 to 3; a corner has 9 + 9 = 18, over 16, and is left
    // out, which leaves 12 pixels.
    void dot(float x, float y, int width, QRgb color)
    {
        const int e = (width % 2 == 0) ? 1 : 0;
        const int reach = width / 2;
        // Rounds down rather than towards zero: -0.5 becomes -1, off the image, where a plain cast
        // would put the dot in column 0.
        const int cx = int(std::floor(x));
        const int cy = int(std::floor(y));
        for (int j = -reach + e; j <= reach; ++j)
            for (int i = -reach + e; i <= reach; ++i) {
                const int u = 2 * i - e, v = 2 * j - e;
                if (u * u + v * v <= width * width && m_image.rect().contains(cx + i, cy + j))
                    m_image.setPixel(cx + i, cy + j, color);
            }
    }

    QImage m_image;
    QColor m_back;
    engine::Rgb m_fore = 0;
    int m_width = 1;
};

::testing::AssertionResult samePixels(const QImage& actual, const QImage& expected)
{
    // Checked first, since the loops take their bounds from actual and read expected at the same
    // places.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "sizes differ";
    // Counts every differing pixel, while only the first eight are listed by position.
    int wrong = 0;
    std::string where;
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x)
            if (actual.pixel(x, y) != expected.pixel(x, y) && ++wrong <= 8)
                where += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << wrong << " pixels differ:" << where;
}

TEST(PreviewPixels, RandomLinesAndDotsAreThePixelsOfTheReference)
{
    const QSize size(61, 47);
    // The seed fixes the whole sequence, and the trace names it on a failure, so one run can be
    // repeated alone.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
        const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
        // Whole numbers, halves, quarters and any value; on and beyond the image's edges, up to
        // where the surface cuts far lines back before drawing them.
        const auto coordinate = [&](int extent) {
            switch (pick(0, 4)) {
            case 0: return float(pick(-3, extent + 3));
            case 1: return float(pick(-6, 2 * extent + 6)) / 2.0f;
            // For the width of 61 this picks -12 to 256, which is -3 to 64 in steps of a quarter.
            case 2: return float(pick(-12, 4 * extent + 12)) / 4.0f;
            case 3: return uniform(-1000.0f, float(extent) + 1000.0f);
            default: return uniform(-2.0f, float(extent) + 2.0f);
            }
        };
        SurfaceWidget surface(size, Qt::black, SurfaceWidget::Border::Sunken);
        ReferenceSurface reference(size, Qt::black);
        for (int step = 0; step < 4000; ++step) {
            const engine::Rgb c = engine::rgb(pick(0, 255), pick(0, 255), pick(0, 255));
            // One step in ten is a wide line and one a single dot; kinds 5 to 9 keep their four
            // random coordinates unchanged.
            const int kind = pick(0, 9);
            const int width = kind == 0 ? pick(2, 5) : 1;
            for (engine::Surface* s : {static_cast<engine::Surface*>(&surface), static_cast<engine::Surface*>(&reference)}) {
                s->setDrawWidth(width);
                s->setForeColor(c);
            }
            if (kind == 1) {
                // Drawn once and handed to both surfaces; a second draw would advance the
                // generator and give them different places.
                const float x = coordinate(size.width()), y = coordinate(size.height());
                surface.point(x, y);
                reference.point(x, y);
                continue;
            }
            float x1 = coordinate(size.width()), y1 = coordinate(size.height());
            float x2 = coordinate(size.width()), y2 = coordinate(size.height());
            if (kind == 2) // short lines, as a dense figure has
                x2 = x1 + uniform(-2.0f, 2.0f), y2 = y1 + uniform(-2.0f, 2.0f);
            if (kind == 3) // no length at all
                x2 = x1, y2 = y1;
            if (kind == 4) // level or upright
                (pick(0, 1) ? y2 : x2) = (pick(0, 1) ? y1 : x1);
            surface.line(x1, y1, x2, y2);
            reference.line(x1, y1, x2, y2);
        }
        ASSERT_TRUE(samePixels(surface.image(), reference.image()));
    }
}

TEST(PreviewPixels, FiguresAreThePixelsOfTheReference)
{
    const int size = engine::limits::kPreviewSize;
    std::vector<engine::Design> designs;
    for (const auto& preset : envelope::presets()) {
        // Each preset is applied to a fresh default design, so nothing carries over from the one
        // before.
        engine::Design d = envelope::applyPreset(engine::Design{}, preset).design.design;
        for (std::uint8_t step : {std::uint8_t(1), d.pointStep, std::uint8_t(7)})
            for (engine::ColorChoice color : {engine::ColorChoice::Red, engine::ColorChoice::Mixed})
                for (engine::Algorithm algorithm : {engine::Algorithm::Float, engine::Algorithm::Integer}) {
                    engine::Design e = d;
                    e.pointStep = step;
                    e.color = color;
                    e.algorithm = algorithm;
                    // Points are left out at step 7 and shown at the others, so figures are
                    // compared both with and without them.
                    e.showPoints = step != 7;
                    designs.push_back(e);
                }
    }
    int frames = 0;
    for (const engine::Design& design : designs) {
        const auto sampled = envelope::sampled(design);
        for (int i : {1, 37, 100}) {
            const auto frame = sequence::frameAt(sampled, i);
            // New surfaces for each frame keep the pixels of an earlier one out of the comparison.
            SurfaceWidget surface(QSize(size, size), Qt::black, SurfaceWidget::Border::Sunken);
            ReferenceSurface reference(QSize(size, size), Qt::black);
            surface.showFrame(frame);
            engine::drawFrame(*frame, reference);
            ASSERT_TRUE(samePixels(surface.image(), reference.image()))
                << "step " << int(design.pointStep) << " colour " << int(design.color) << " frame " << i;
            ++frames;
        }
    }
    // Guards against passing with little or nothing compared. Each preset gives 3 steps x 2
    // colours x 2 algorithms = 12 designs and 36 frames, so at least three presets are needed, for
    // 108.
    EXPECT_GT(frames, 100);
}

} // namespace
} // namespace orvanta::window
