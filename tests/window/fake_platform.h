#pragma once

// A host for window tests: events pumped for real, the dialogs answered by the test, the output
// written through the window's own SaveFileOutput.

#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    std::optional<std::string> askSavePath() override
    {
        ++dialogs;
        if (!savePath)
            return std::nullopt;
        return savePath->toStdString();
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

    std::function<void(int)> onPump; // called after each pump with the pump's number
    std::function<void()> onAbout;    // called while the About box would be open
    std::optional<QString> savePath;  // what the save dialog answers; nothing is a cancel
    int pumps = 0;
    int dialogs = 0;
    QStringList failures;
    QStringList abouts;
};

} // namespace orvanta::testing
