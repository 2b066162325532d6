#pragma once

// A host for window tests: events pumped for real, the dialogs answered by the test, the output
// written through the window's own SaveFileOutput.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QStringList>

#include "window/platform.h"

namespace orvanta::testing {

class FakePlatform : public sequence::Host {
public:
    void pumpEvents() override
    {
        ++pumps;
        QCoreApplication::processEvents();
        if (onPump)
            onPump(pumps);
    }
    std::optional<sequence::SaveTarget> askSavePath(sequence::IldaFormat offered) override
    {
        ++dialogs;
        offeredFormats.push_back(offered);
        if (!savePath)
            return std::nullopt;
        return sequence::SaveTarget{savePath->toStdString(), saveFormat ? *saveFormat : offered};
    }
    std::unique_ptr<sequence::OutputFile> openOutput(const std::string& path, std::string& error) override
    {
        return window::SaveFileOutput::openOn(path, error);
    }
    void showSaveFailure(const std::string& text) override { failures << QString::fromStdString(text); }
    void showAbout(const std::string& text) override
    {
        abouts << QString::fromStdString(text);
        if (onAbout)
            onAbout();
    }

    std::optional<std::string> askFilePath(FileDialog dialog) override
    {
        ++dialogs;
        fileDialogs.push_back(dialog);
        if (onFileDialog)
            onFileDialog();
        if (!filePath)
            return std::nullopt;
        return filePath->toStdString();
    }
    void showFileFailure(const std::string& text) override { fileFailures << QString::fromStdString(text); }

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
