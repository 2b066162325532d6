#pragma once

// A desktop for window tests: the dialogs answered by the test, the messages recorded; the output
// written through the window's own SaveFileOutputs. And the window itself, ready to be driven.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "document/desktop.h"
#include "document/document.h"
#include "document/playback.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "document/system_path.h"

namespace orvanta::testing {

class FakeDesktop : public document::Desktop {
public:
    std::optional<document::SaveTarget> askSavePath(sequence::IldaFormat offered, const std::string& suggested) override
    {
        ++dialogs;
        offeredFormats.push_back(offered);
        suggestions << QString::fromStdString(suggested);
        if (onSaveDialog)
            onSaveDialog();
        if (!savePath)
            return std::nullopt;
        return document::SaveTarget{document::systemPath(*savePath).toStdString(), saveFormat ? *saveFormat : offered};
    }
    std::optional<std::string> askFilePath(FileDialog dialog, const std::string& suggested) override
    {
        ++dialogs;
        fileDialogs.push_back(dialog);
        suggestions << QString::fromStdString(suggested);
        if (onFileDialog)
            onFileDialog();
        if (!filePath)
            return std::nullopt;
        return document::systemPath(*filePath).toStdString();
    }
    UnsavedChanges askUnsavedChanges(const std::string& designName) override
    {
        unsavedQuestions << QString::fromStdString(designName);
        if (onUnsavedQuestion)
            onUnsavedQuestion();
        return unsavedAnswer;
    }
    Recovery askRecovery(const std::string& designName) override
    {
        recoveryQuestions << QString::fromStdString(designName);
        return recoveryAnswer;
    }
    ChangedFile askChangedFile(const std::string& designName) override
    {
        changedFileQuestions << QString::fromStdString(designName);
        return changedFileAnswer;
    }
    void showSaveFailure(const std::string& text) override { failures << QString::fromStdString(text); }
    void showFileFailure(const std::string& text) override { fileFailures << QString::fromStdString(text); }
    void showOutputFailure(const std::string& text) override { outputFailures << QString::fromStdString(text); }
    void showAbout(const std::string& text) override
    {
        abouts << QString::fromStdString(text);
        if (onAbout)
            onAbout();
    }

    std::function<void()> onAbout;      // called while the About box would be open
    std::function<void()> onSaveDialog; // called while the save dialog would be open
    std::function<void()> onFileDialog; // called while a design or picture dialog would be open
    std::function<void()> onUnsavedQuestion; // called while the question would be open
    std::optional<QString> savePath;    // what the save dialog answers; nothing is a cancel
    // The file type the dialog answers; nothing keeps the one it was opened with.
    std::optional<sequence::IldaFormat> saveFormat;
    std::optional<QString> filePath; // what the design and picture dialogs answer
    std::vector<sequence::IldaFormat> offeredFormats; // the type each save dialog was opened with
    std::vector<FileDialog> fileDialogs;
    QStringList suggestions; // where each file dialog started
    // The answer to the question before a modified design is set aside, and the names it named.
    UnsavedChanges unsavedAnswer = UnsavedChanges::Discard;
    QStringList unsavedQuestions;
    // The answers to the recovery question at the start and to the question before Save writes
    // over a file changed elsewhere, and the names they named.
    Recovery recoveryAnswer = Recovery::Discard;
    QStringList recoveryQuestions;
    ChangedFile changedFileAnswer = ChangedFile::Cancel;
    QStringList changedFileQuestions;
    int dialogs = 0;
    QStringList failures;
    QStringList fileFailures;
    QStringList outputFailures;
    QStringList abouts;
};

// A part of the window by its object name; fails the test when there is none.
template <typename T>
T& part(const QWidget& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1StringView(name));
    EXPECT_NE(found, nullptr) << name;
    if (!found)
        throw std::runtime_error(std::string("no ") + name);
    return *found;
}

// A window on a fake desktop with a settings file of its own, made when first asked for.
class WindowTest : public ::testing::Test {
protected:
    QString settingsPath() const { return m_dir.filePath(settingsFileName()); }
    // A file in a folder of the test's own, apart from the settings file.
    QString outputPath(const char* name) const { return m_outDir.filePath(QLatin1StringView(name)); }
    window::MainWindow& window()
    {
        if (!m_window)
            m_window = std::make_unique<window::MainWindow>(m_desktop, m_files, settingsPath());
        return *m_window;
    }
    template <typename T>
    T& control(const char* name)
    {
        return part<T>(window(), name);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_outDir;
    FakeDesktop m_desktop;
    window::SaveFileOutputs m_files;
    std::unique_ptr<window::MainWindow> m_window;
};

} // namespace orvanta::testing
