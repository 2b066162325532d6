// The drawing surfaces on a screen of device pixel ratio 2: this program starts its application
// with a scale factor of 2, so every widget in it has that ratio.

#include "window/surface_widget.h"

#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include "engine/frame.h"

namespace orvanta::window {
namespace {

constexpr QRgb kWhitePixel = 0xffffffffu;
constexpr QRgb kBlackPixel = 0xff000000u;

// The image enlarged twice, each pixel a 2x2 block.
QImage doubled(const QImage& image)
{
    return image.scaled(image.size() * 2, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QImage withoutRatio(QImage image)
{
    image.setDevicePixelRatio(1.0);
    return image.convertToFormat(QImage::Format_RGB32);
}

// Pixels where the two pictures of the same size differ, the first few of them.
std::string differences(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return "sizes differ";
    std::string wrong;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && wrong.size() < 300)
                wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    return wrong;
}

// A bare 40x30 surface, white, drawing in black.
class ScaledSurface : public ::testing::Test {
protected:
    SurfaceWidget surface{QSize(40, 30), Qt::white, SurfaceWidget::Border::Flat};
};

TEST_F(ScaledSurface, DiagonalLineIsDrawnAtDeviceResolutionWhileTheImageStaysAtClientSize)
{
    ASSERT_EQ(surface.devicePixelRatioF(), 2.0);
    surface.line(2, 3, 33, 17);

    // The image is the line as QPainter draws it at ratio 1.
    QImage expected(40, 30, QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setPen(QPen(Qt::black, 1));
        painter.drawLine(QPointF(2, 3), QPointF(33, 17));
    }
    const QImage& image = surface.image();
    EXPECT_EQ(image.size(), QSize(40, 30));
    EXPECT_EQ(image.devicePixelRatio(), 1.0);
    EXPECT_EQ(differences(image, expected), "");

    const QImage display = surface.displayImage();
    ASSERT_EQ(display.size(), QSize(80, 60));
    EXPECT_EQ(display.devicePixelRatio(), 2.0);
    // Not enlarged pixels: some 2x2 blocks hold both colours, and every black device pixel lies
    // on or next to a black pixel of the image.
    int mixedBlocks = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            int black = 0;
            for (int i = 0; i < 4; ++i) {
                const QRgb p = display.pixel(2 * x + i % 2, 2 * y + i / 2);
                ASSERT_TRUE(p == kBlackPixel || p == kWhitePixel);
                if (p == kBlackPixel) {
                    ++black;
                    bool near = false;
                    for (int dy = -1; dy <= 1; ++dy)
                        for (int dx = -1; dx <= 1; ++dx)
                            near = near || (image.valid(x + dx, y + dy) && image.pixel(x + dx, y + dy) == kBlackPixel);
                    EXPECT_TRUE(near) << "device pixel " << 2 * x + i % 2 << "," << 2 * y + i / 2;
                }
            }
            if (black > 0 && black < 4)
                ++mixedBlocks;
        }
    EXPECT_GT(mixedBlocks, 10);
}

// Level and upright lines and single dots at whole numbers cover exactly the device pixels of
// their image pixels, in a pen's colour and in the background's wherever nothing is drawn.
TEST_F(ScaledSurface, WholeNumberGeometryCoversTheDevicePixelsOfItsImagePixels)
{
    surface.line(3, 4, 30, 4);
    surface.lineWithColor(7, 2, 7, 25, engine::rgb(200, 10, 30));
    surface.line(12, 20, 12, 20); // one pixel
    surface.point(20, 10);
    surface.point(0, 15);
    surface.point(39.0f, 29.0f);
    EXPECT_EQ(differences(withoutRatio(surface.displayImage()), doubled(surface.image())), "");
}

TEST_F(ScaledSurface, WideLinesAndDotsAreRoundAtDeviceResolution)
{
    surface.setDrawWidth(5);
    surface.point(10, 10);
    surface.line(20, 5, 30, 20);
    const QImage image = surface.image();
    const QImage display = withoutRatio(surface.displayImage());
    // The dot of width 5 in the image: 5x5 without its corners. On the display it is 10 device
    // pixels across, through its middle row and column, and rounder than the enlarged one.
    const int cx = 2 * 10 + 1;
    const int cy = 2 * 10 + 1;
    int across = 0;
    for (int x = cx - 8; x <= cx + 8; ++x)
        across += display.pixel(x, cy) == kBlackPixel ? 1 : 0;
    EXPECT_EQ(across, 10);
    EXPECT_EQ(display.pixel(cx - 4, cy - 4), kBlackPixel);
    EXPECT_EQ(display.pixel(cx - 5, cy - 5), kWhitePixel);
    EXPECT_EQ(display.pixel(cx - 5, cy - 3), kWhitePixel); // black in the enlarged image
    EXPECT_NE(differences(display, doubled(image)), "");
    // Everything drawn lies within the image's drawing, enlarged and widened by a pixel.
    for (int y = 0; y < display.height(); ++y)
        for (int x = 0; x < display.width(); ++x)
            if (display.pixel(x, y) == kBlackPixel) {
                bool near = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        near = near || (image.valid(x / 2 + dx, y / 2 + dy) && image.pixel(x / 2 + dx, y / 2 + dy) == kBlackPixel);
                ASSERT_TRUE(near) << "device pixel " << x << "," << y;
            }
}

// A clear goes back to the kept background at device resolution, not to an enlarged copy of it.
TEST_F(ScaledSurface, ClearGoesBackToTheKeptBackgroundAtDeviceResolution)
{
    surface.line(1, 1, 38, 27);
    const QImage kept = surface.displayImage().copy();
    surface.keepImageAsBackground();
    surface.line(5, 25, 35, 2);
    surface.clear();
    EXPECT_EQ(differences(withoutRatio(surface.displayImage()), withoutRatio(kept)), "");
    surface.line(5, 25, 35, 2);
    surface.clear();
    surface.keepImageAsBackground();
    surface.point(3, 3);
    surface.clear();
    EXPECT_EQ(differences(withoutRatio(surface.displayImage()), withoutRatio(kept)), "");
}

// A shown frame, drawn when the picture is looked at, gives the same pictures at both
// resolutions as drawing it at once.
TEST(ScaledSurfaceFrames, ShownFramesEqualDrawingThemAtOnce)
{
    SurfaceWidget lazy(QSize(261, 261), Qt::black, SurfaceWidget::Border::Sunken);
    SurfaceWidget eager(QSize(261, 261), Qt::black, SurfaceWidget::Border::Sunken);
    engine::FramePoint previousFirst{200.0f, 90.0f};
    for (const bool dots : {false, true}) {
        SCOPED_TRACE(dots);
        engine::FrameParameters p;
        p.factor1 = 3.5;
        p.factor2 = 1.25;
        p.color = engine::ColorChoice::Mixed;
        p.showPoints = dots;
        p.previewColor = engine::kYellow;
        const auto frame = engine::computeFrame(p, 80.0f, 24.0f, 3, previousFirst);
        ASSERT_TRUE(frame.has_value());
        const auto shown = std::make_shared<const engine::Frame>(*frame);
        lazy.showFrame(shown);
        engine::drawFrame(*shown, eager);
        EXPECT_EQ(lazy.image(), eager.image());
        EXPECT_EQ(differences(withoutRatio(lazy.displayImage()), withoutRatio(eager.displayImage())), "");
        EXPECT_NE(differences(withoutRatio(lazy.displayImage()), doubled(lazy.image())), "");
    }
}

// The widget paints the device resolution picture inside its border.
TEST(ScaledSurfaceWidget, PaintsTheDisplayPicture)
{
    SurfaceWidget preview(QSize(261, 261), Qt::black, SurfaceWidget::Border::Sunken);
    preview.setForeColor(engine::rgb(0, 255, 0));
    preview.line(10, 250, 250, 17);
    preview.setDrawWidth(3);
    preview.point(130, 130);
    const QPixmap shot = preview.grab();
    ASSERT_EQ(shot.devicePixelRatio(), 2.0);
    const QRect client = preview.contentsRect();
    const QImage painted = shot.toImage().copy(QRect(client.topLeft() * 2, client.size() * 2));
    EXPECT_EQ(differences(withoutRatio(painted), withoutRatio(preview.displayImage())), "");
    EXPECT_EQ(preview.image().size(), QSize(261, 261));
}

} // namespace
} // namespace orvanta::window

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--gtest_list_tests")
            return RUN_ALL_TESTS(); // listing only: no display needed
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
