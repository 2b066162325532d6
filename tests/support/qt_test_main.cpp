// Test entry point for the tests that need a QApplication (widgets, images, fonts).

#include <cstring>

#include <QApplication>
#include <QSettings>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0)
            return RUN_ALL_TESTS(); // listing only: no display needed
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The program's settings in the user's configuration folder (the recent designs) go to a
    // folder of this run's own, so that tests neither read nor change the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    // And the data folder, where windows keep their recovery copies.
    QTemporaryDir data;
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    QApplication app(argc, argv);
    // The user's settings in a folder of the run's own; windows play as fast as possible unless
    // a test chooses a pace.
    QTemporaryDir userSettings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, userSettings.path());
    QSettings(QStringLiteral("orvanta"), QStringLiteral("orvanta")).setValue(QStringLiteral("playback/pointsPerSecond"), 0);
    return RUN_ALL_TESTS();
}
