#pragma once

// A platform for window tests: events pumped for real, the dialogs answered by the test.

#include <functional>
#include <optional>
#include <vector>

#include <QCoreApplication>
#include <QStringList>

#include "window/platform.h"

namespace orvanta::testing {

class FakePlatform : public window::Platform {
public:
    void pumpEvents() override
    {
        ++pumps;
        QCoreApplication::processEvents();
        if (onPump)
            onPump(pumps);
    }
    std::optional<window::SaveChoice> askSavePath(QWidget*, sequence::IldaFormat offered) override
    {
        ++dialogs;
        offeredFormats.push_back(offered);
        if (!savePath)
            return std::nullopt;
        return window::SaveChoice{*savePath, saveFormat ? *saveFormat : offered};
    }
    void showSaveFailure(QWidget*, const QString& text) override { failures << text; }
    void showAbout(QWidget*, const QString& text) override
    {
        abouts << text;
        if (onAbout)
            onAbout();
    }

    std::optional<QString> askFilePath(QWidget*, FileDialog dialog) override
    {
        ++dialogs;
        fileDialogs.push_back(dialog);
        if (onFileDialog)
            onFileDialog();
        return filePath;
    }
    void showFileFailure(QWidget*, const QString& text) override { fileFailures << text; }

    std::function<void(int)> onPump; // called after each pump with the pump's number
    std::function<void()> onAbout;    // called while the About box would be open
    std::optional<QString> savePath;  // what the save dialog answers; nothing is a cancel
    std::function<void()> onFileDialog; // called while a design or picture dialog would be open
    std::optional<QString> filePath;  // what the design and picture dialogs answer
    std::vector<FileDialog> fileDialogs;
    QStringList fileFailures;
    // The file type the dialog answers; nothing keeps the one it was opened with.
    std::optional<sequence::IldaFormat> saveFormat;
    std::vector<sequence::IldaFormat> offeredFormats; // the type each dialog was opened with
    int pumps = 0;
    int dialogs = 0;
    QStringList failures;
    QStringList abouts;
};

} // namespace orvanta::testing
