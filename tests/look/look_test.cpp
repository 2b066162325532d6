// Checks the screenshots taken in a real X window: the panels' grid and end dots, and the
// preview's figure in its colour, after start-up and after each preset; and that every caption
// and every value fits its control in the fonts the window found.

#include <cstdlib>

#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {

struct Shot {
    const char* file;
    int ampRow; // row of the first amplitude breakpoint
    int cmpRow; // row of the first complexity breakpoint
    bool optional = false; // taken only where its style is installed
};

class LookTest : public ::testing::TestWithParam<Shot> {};

// Client origins of the two panels and the preview inside the window's area under the menu bar.
constexpr int kPanelX = 273;
constexpr int kAmplitudeY = 17;
constexpr int kComplexityY = 137;
constexpr int kPreview = 2;

TEST_P(LookTest, PanelsAndPreviewLookRight)
{
    const char* dir = std::getenv("ORVANTA_SHOTS");
    ASSERT_NE(dir, nullptr);
    const QString path = QString::fromLocal8Bit(dir) + QLatin1Char('/') + QLatin1String(GetParam().file);
    if (GetParam().optional && !QFile::exists(path))
        GTEST_SKIP() << GetParam().file << ": its style is not installed";
    const QImage shot(path);
    ASSERT_FALSE(shot.isNull()) << GetParam().file;
    // The menu bar lies above the window's area, which keeps its size.
    ASSERT_EQ(shot.width(), 771);
    const int top = shot.height() - 360;
    ASSERT_GE(top, 15) << "no menu bar above the window's area";
    ASSERT_LE(top, 60);

    const QColor grid(200, 200, 255);
    for (int panelY : {top + kAmplitudeY, top + kComplexityY}) {
        EXPECT_EQ(shot.pixelColor(kPanelX + 40, panelY + 11), grid);  // vertical grid line
        EXPECT_EQ(shot.pixelColor(kPanelX + 455, panelY + 81), grid); // horizontal grid line
        EXPECT_EQ(shot.pixelColor(kPanelX + 492, panelY + 52), QColor(Qt::red));
        EXPECT_EQ(shot.pixelColor(kPanelX + 10, panelY + 10), QColor(Qt::white)); // the panel, whatever the theme
    }
    // The green dot of the first breakpoint, just above the line that starts there.
    EXPECT_EQ(shot.pixelColor(kPanelX + 2, top + kAmplitudeY + GetParam().ampRow - 1), QColor(Qt::green));
    EXPECT_EQ(shot.pixelColor(kPanelX + 2, top + kComplexityY + GetParam().cmpRow - 1), QColor(Qt::green));

    int red = 0;
    int other = 0;
    for (int y = top + kPreview; y < top + kPreview + 261; ++y)
        for (int x = kPreview; x < kPreview + 261; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c == QColor(Qt::red))
                ++red;
            else if (c != QColor(Qt::black))
                ++other;
        }
    EXPECT_GT(red, 200) << "the figure is drawn in red";
    EXPECT_EQ(other, 0) << "nothing but the figure on the black preview";
}

TEST(WindowTexts, NoCaptionOrValueIsClipped)
{
    const char* dir = std::getenv("ORVANTA_SHOTS");
    ASSERT_NE(dir, nullptr);
    QFile file(QString::fromLocal8Bit(dir) + QStringLiteral("/texts.tsv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text)) << qPrintable(file.fileName());
    QTextStream stream(&file);
    int texts = 0;
    while (!stream.atEnd()) {
        const QString line = stream.readLine();
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList f = line.split(QLatin1Char('\t'));
        ASSERT_EQ(f.size(), 6) << qPrintable(line);
        ++texts;
        const int neededWidth = f[2].toInt(), neededHeight = f[3].toInt();
        const int roomWidth = f[4].toInt(), roomHeight = f[5].toInt();
        EXPECT_LE(neededWidth, roomWidth) << qPrintable(f[0]) << " \"" << qPrintable(f[1]) << "\" needs "
                                          << neededWidth << " px, has " << roomWidth;
        EXPECT_LE(neededHeight, roomHeight) << qPrintable(f[0]) << " \"" << qPrintable(f[1]) << "\" needs "
                                            << neededHeight << " px high, has " << roomHeight;
    }
    EXPECT_GT(texts, 30) << "every control with a text is listed";
}

INSTANTIATE_TEST_SUITE_P(Window, LookTest,
                         ::testing::Values(Shot{"window-startup.png", 52, 52}, Shot{"window-preset-0.png", 52, 52},
                                           Shot{"window-preset-1.png", 52, 101}, Shot{"window-preset-2.png", 52, 99},
                                           Shot{"window-preset-3.png", 52, 99}, Shot{"window-preset-4.png", 90, 98},
                                           Shot{"window-preset-5.png", 39, 39},
                                           // the window under other themes keeps its drawing colours
                                           Shot{"window-theme-fusion.png", 52, 52},
                                           Shot{"window-theme-fusion-dark.png", 52, 52},
                                           Shot{"window-theme-adwaita-dark.png", 52, 52, true}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             name = name.substr(7, name.size() - 11); // "window-" ... ".png"
                             for (auto& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

} // namespace
