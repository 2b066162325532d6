// What the window does when its files let it down: settings files of any length and content or
// none to be had, and saves that meet a full disk, a read-only folder, a folder or file that
// changes under them, or a window closed in the middle. Each ends as the program promises: the
// window keeps working, no older file is damaged, no partial or temporary file remains, and a
// failed save tells the user what failed.
//
// A save runs on threads of its own: what changes under a save that is under way is changed from
// the thread writing the file, through the output files the window is given, between the opening
// of the file and its commit.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "engine/design.h"
#include "export/output_file.h"
#include "tests/soak/window_session.h"
#include "tests/support/ilda_reader.h"
#include "tests/window/fake_platform.h"
#include "document/document.h"
#include "document/playback.h"
#include "window/main_window.h"
#include "window/platform.h"
#include "document/design_file.h"
#include "window/readout_label.h"
#include "window/surface_widget.h"
#include "document/system_path.h"
#include "document/termination.h"

using orvanta::engine::Design;
using orvanta::testing::Bytes;
using orvanta::testing::FakeDesktop;
using orvanta::testing::HookedOutputs;
using orvanta::testing::part;
using orvanta::testing::readFile;
using orvanta::testing::readIlda;
using orvanta::testing::settingsFileName;
using orvanta::testing::snapshot;
using orvanta::testing::writeFile;
using orvanta::window::DesktopPlatform;
using orvanta::window::MainWindow;
using orvanta::window::SaveFileOutputs;
using orvanta::window::SurfaceWidget;

namespace {

// The folder whose flushes to disk the tests watch, and the error they make those flushes fail with.
struct FolderSyncs {
    dev_t device = 0;
    ino_t inode = 0;
    int error = 0;
    int calls = 0;
};
FolderSyncs g_folderSyncs;

} // namespace

// Every fsync of this test program passes through here: a flush of the watched folder is counted
// and, when the test asks, fails as a disk would; everything else goes to the system.
extern "C" int fsync(int fd)
{
    struct stat info {};
    if (g_folderSyncs.inode != 0 && ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)
        && info.st_dev == g_folderSyncs.device && info.st_ino == g_folderSyncs.inode) {
        ++g_folderSyncs.calls;
        if (g_folderSyncs.error != 0) {
            errno = g_folderSyncs.error;
            return -1;
        }
    }
    return int(::syscall(SYS_fsync, fd));
}

namespace {

Bytes text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

// The controls that saving and playback lock, all usable again.
void expectUnlocked(const MainWindow& w)
{
    for (const char* name : {"previewButton", "saveButton", "moreFramesButton", "fewerFramesButton", "algorithmList",
                             "pointStepSlider", "amplitudePanel", "complexityPanel"})
        EXPECT_TRUE(part<QWidget>(w, name).isEnabled()) << name;
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(w.isBusy());
}

// The window still answers: a press on a panel draws a frame, a preset applies.
void expectWorking(MainWindow& w)
{
    auto* panel = &part<SurfaceWidget>(w, "amplitudePanel");
    const int shown = w.document().framesShown();
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->contentsRect().topLeft() + QPoint(150, 30));
    EXPECT_EQ(w.document().framesShown(), shown + 1);
    ASSERT_GE(w.document().design().amplitude.size(), 3u);
    EXPECT_EQ(w.document().design().amplitude[1], (orvanta::engine::Breakpoint{150, 30}));
    auto* presets = &part<QComboBox>(w, "presetList");
    presets->setCurrentIndex(1);
    emit presets->activated(1);
    EXPECT_EQ(w.document().design().pointStep, 2);
    EXPECT_EQ(part<QScrollBar>(w, "factor1ScrollBar").value(), -75);
    ASSERT_TRUE(w.document().frameOnShow());
    EXPECT_EQ(part<orvanta::window::ReadoutLabel>(w, "pointCount").text(),
              QString::number(w.document().frameOnShow()->pointCount()));
}

// Shows the design with one change, as opening a design file does.
template <class Change>
void changeDesign(MainWindow& w, Change change)
{
    Design d = w.document().design();
    change(d);
    w.document().applyDesign(d);
}

// A private mount namespace for this test process, so that the small file systems the tests
// mount vanish with it; nothing when mounting is not permitted here.
std::optional<std::string> privateMounts()
{
    static std::optional<std::string> result = [] () -> std::optional<std::string> {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("unshare: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("making mounts private: ") + std::strerror(errno);
        return std::nullopt;
    }();
    return result;
}

// A file system mounted on a folder for the length of one test.
class Mount {
public:
    // A tmpfs of `size` bytes.
    static std::unique_ptr<Mount> tmpfs(const QString& dir, int size, std::string& error)
    {
        const auto options = "size=" + std::to_string(size);
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.c_str()) != 0) {
            error = std::string("mount -t tmpfs: ") + std::strerror(errno);
            return nullptr;
        }
        return std::unique_ptr<Mount>(new Mount(dir));
    }
    // `dir` shown again, read-only, on itself.
    static std::unique_ptr<Mount> readOnly(const QString& dir, std::string& error)
    {
        const QByteArray path = QFile::encodeName(dir);
        if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0) {
            error = std::string("mount --bind: ") + std::strerror(errno);
            return nullptr;
        }
        auto m = std::unique_ptr<Mount>(new Mount(dir));
        if (::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
            error = std::string("remounting read-only: ") + std::strerror(errno);
            return nullptr;
        }
        return m;
    }
    ~Mount() { ::umount2(QFile::encodeName(m_dir).constData(), MNT_DETACH); }

private:
    explicit Mount(QString dir)
        : m_dir(std::move(dir))
    {
    }
    QString m_dir;
};

#define MOUNT_OR_SKIP(var, expr)                                                                   \
    std::unique_ptr<Mount> var;                                                                    \
    {                                                                                              \
        if (const auto why = privateMounts())                                                      \
            GTEST_SKIP() << "no private mounts here (" << *why << ")";                             \
        std::string error;                                                                         \
        var = expr;                                                                                \
        if (!var)                                                                                  \
            GTEST_SKIP() << "cannot mount here (" << error << ")";                                 \
    }

// ---- settings file

// Runs the window once on a settings file and closes it.
struct Started {
    int slider = 0;
    std::uint8_t pointStep = 0;
    bool checked = false;
    bool showPoints = false;
};

Started startAndClose(const QString& settingsPath)
{
    FakeDesktop desktop;
    SaveFileOutputs files;
    MainWindow window(desktop, files, settingsPath);
    window.show();
    Started run{part<QSlider>(window, "pointStepSlider").value(), window.document().design().pointStep,
                part<QCheckBox>(window, "showPointsBox").isChecked(), window.document().design().showPoints};
    expectWorking(window);
    // Back to what start-up gave, so that the close writes the restored settings.
    changeDesign(window, [&](Design& d) {
        d.pointStep = run.pointStep;
        d.showPoints = run.showPoints;
    });
    EXPECT_TRUE(window.close());
    return run;
}

// Every length from 0 to 10 with random contents, and the layout's own corner cases.
TEST(SettingsFaultTest, AnyLengthAndContentStartsAndIsWrittenBackInPlace)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<Bytes> files = {
        {}, {5, 0, 1, 0}, {31, 0, 1, 0}, {7, 0, 1}, {7, 0}, {7}, {30, 0, 2, 0}, {1, 0, 0, 9},
        {0, 0, 1, 0}, {5, 1, 1, 0},   // 261: out of range, whatever the low byte says
        {0xe2, 0xff, 1, 0},           // -30
        {12, 0, 0x80, 0, 1, 2, 3, 4, 5, 6},
    };
    for (int length = 0; length <= 10; ++length)
        for (int k = 0; k < 6; ++k) {
            Bytes b(std::size_t(length), 0);
            for (auto& v : b)
                v = std::uint8_t(byte(rng));
            // Half of them with a step the slider takes.
            if (k % 2 == 0 && length >= 2) {
                b[0] = std::uint8_t(1 + byte(rng) % 30);
                b[1] = 0;
            }
            files.push_back(b);
        }

    for (const auto& bytes : files) {
        std::string shown;
        for (auto v : bytes)
            shown += std::to_string(v) + " ";
        SCOPED_TRACE("settings file { " + shown + "}");
        QTemporaryDir dir;
        const QString path = dir.filePath(settingsFileName());
        writeFile(path, bytes);

        const auto at = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : std::uint8_t(0); };
        const auto step = std::int16_t(std::uint16_t(at(0) | (at(1) << 8)));
        const bool flag = at(2) != 0;
        const int expectedStep = step >= 1 && step <= 30 ? step : 15;

        const Started run = startAndClose(path);
        EXPECT_EQ(run.slider, expectedStep);
        EXPECT_EQ(run.pointStep, expectedStep);
        EXPECT_EQ(run.checked, flag);
        EXPECT_EQ(run.showPoints, flag);

        Bytes expected = {std::uint8_t(expectedStep), 0, std::uint8_t(flag ? 1 : 0), 0};
        if (bytes.size() > 4)
            expected.insert(expected.end(), bytes.begin() + 4, bytes.end());
        EXPECT_EQ(readFile(path), expected);
    }
}

// Settings that cannot be had at all: the window starts with its start values, works, and closes.
TEST(SettingsFaultTest, UnusableSettingsPathStillStartsAndCloses)
{
    QTemporaryDir dir;
    // A directory where the file should be.
    const QString folder = dir.filePath(settingsFileName());
    ASSERT_TRUE(QDir().mkdir(folder));
    // A plain file where a folder should be: no one, root included, opens "<file>/<settings file>".
    const QString plain = dir.filePath(QStringLiteral("plain"));
    writeFile(plain, {5, 0, 1, 0});

    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"a directory at the settings file's name", folder},
        {"unreadable: a path through a file", plain + QLatin1Char('/') + settingsFileName()},
        {"working directory that cannot be written", QStringLiteral("/proc/self/orvanta-test/") + settingsFileName()},
        {"missing folder", dir.filePath(QStringLiteral("gone/") + settingsFileName())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Started run = startAndClose(c.path);
        EXPECT_EQ(run.slider, 15);
        EXPECT_EQ(run.pointStep, 15);
        // The box shows what the preview does: no dots when nothing could be read.
        EXPECT_EQ(run.checked, run.showPoints);
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(readFile(plain), (Bytes{5, 0, 1, 0}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

// A settings file on a read-only file system cannot be written, but it is read, and the close
// leaves it as it was.
TEST(SettingsFaultTest, ReadOnlyWorkingDirectoryKeepsItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(settingsFileName());
    writeFile(path, {5, 0, 1, 0, 42});
    MOUNT_OR_SKIP(ro, Mount::readOnly(dir.path(), error));
    const Started run = startAndClose(path);
    EXPECT_EQ(run.slider, 5);
    EXPECT_EQ(run.pointStep, 5);
    EXPECT_TRUE(run.checked);
    EXPECT_EQ(readFile(path), (Bytes{5, 0, 1, 0, 42}));
    EXPECT_EQ(snapshot(dir.path()).size(), 1u);
}

// A settings file its user may only read is read; the close cannot write it and passes it over.
// (Root may write any file, so there the close writes it, which is why the close here writes back
// the values it read.)
TEST(SettingsFaultTest, ReadOnlySettingsFileIsStillRead)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(settingsFileName());
    writeFile(path, {3, 0, 1, 0});
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    const Started run = startAndClose(path);
    EXPECT_EQ(run.slider, 3);
    EXPECT_EQ(run.pointStep, 3);
    EXPECT_TRUE(run.checked);
    EXPECT_TRUE(run.showPoints);
    EXPECT_EQ(readFile(path), (Bytes{3, 0, 1, 0}));
}

// Whoever can write to the working directory (/tmp, say) may put a link or a special file at the
// settings file's name. None of them is followed, read or written: the restore is passed over as
// for an unreadable file, the close writes nothing, and a link's target stays as it was. A second
// name of another file (a hard link) is read, as a read-only file is, but never written.
TEST(SettingsFaultTest, LinksAndSpecialFilesAtTheNameAreNeitherReadNorWritten)
{
    QTemporaryDir dir;
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    const Bytes important = text("IMPORTANT DATA");
    writeFile(victim, important);
    const QString sameStep = dir.filePath(QStringLiteral("settings-elsewhere"));
    writeFile(sameStep, {3, 0, 1, 0});
    const QString missing = dir.filePath(QStringLiteral("made-through-the-link"));
    // Reads as no settings at all (point step 15, no dots), but a write would put a 0 in its
    // fourth byte.
    const QString secondName = dir.filePath(QStringLiteral("someone-elses.dat"));
    const Bytes secondNameBytes = {15, 0, 0, 0x7f, 'k', 'e', 'p', 't'};
    writeFile(secondName, secondNameBytes);

    enum class Kind { Link, HardLink, Fifo, Socket, Device };
    struct Case {
        const char* name;
        Kind kind;
        QString target; // for links
    };
    const Case cases[] = {
        {"a link to someone's file", Kind::Link, victim},
        {"a link to a settings file elsewhere", Kind::Link, sameStep},
        {"a dangling link", Kind::Link, missing},
        {"a second name of someone's file", Kind::HardLink, secondName},
        {"a FIFO", Kind::Fifo, {}},
        {"a socket", Kind::Socket, {}},
        {"a device", Kind::Device, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(settingsFileName());
        const QByteArray name = QFile::encodeName(path);
        int socketFd = -1;
        switch (c.kind) {
        case Kind::Link:
            ASSERT_EQ(::symlink(QFile::encodeName(c.target).constData(), name.constData()), 0);
            break;
        case Kind::HardLink:
            ASSERT_EQ(::link(QFile::encodeName(c.target).constData(), name.constData()), 0);
            break;
        case Kind::Fifo:
            ASSERT_EQ(::mkfifo(name.constData(), 0644), 0);
            break;
        case Kind::Socket: {
            socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            ASSERT_GE(socketFd, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            ASSERT_LT(std::size_t(name.size()), sizeof address.sun_path);
            std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
            ASSERT_EQ(::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
            break;
        }
        case Kind::Device:
            // The null device: it takes any write. Only root may make one.
            if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                std::printf("[   NOTE   ] %s skipped: mknod: %s\n", c.name, std::strerror(errno));
                continue;
            }
            break;
        }
        struct stat before {};
        ASSERT_EQ(::lstat(name.constData(), &before), 0);

        const Started run = startAndClose(path);
        EXPECT_EQ(run.slider, 15);
        EXPECT_EQ(run.pointStep, 15);
        EXPECT_FALSE(run.checked);
        EXPECT_FALSE(run.showPoints);

        struct stat after {};
        ASSERT_EQ(::lstat(name.constData(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the name changed its kind";
        EXPECT_EQ(after.st_size, before.st_size);
        if (socketFd >= 0)
            ::close(socketFd);
        ASSERT_EQ(::unlink(name.constData()), 0);
    }
    EXPECT_EQ(readFile(victim), important);
    EXPECT_EQ(readFile(sameStep), (Bytes{3, 0, 1, 0}));
    EXPECT_FALSE(QFileInfo::exists(missing)) << "the dangling link's target was made";
    EXPECT_EQ(readFile(secondName), secondNameBytes) << "written through its second name";
}

// ---- design files

// A design by any way in (the open shortcut, as the preview's menu gives it, or a drop) that is no
// regular file is refused at once with one message naming it, and the design on show stays; a
// real design opens, whatever bytes its name is made of. A FIFO would hold the window waiting
// for a writer, so a writer comes after a few seconds: a read that waited then fails the test.
TEST(DesignFaultTest, ThingsThatAreNoFilesAreRefusedAtOnce)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    const QString fifo = dir.filePath(QStringLiteral("pipe.orvanta"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString fifoLink = dir.filePath(QStringLiteral("link-to-pipe.orvanta"));
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    const QString zero = dir.filePath(QStringLiteral("zero.orvanta"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    // A design of its own under a name that is not UTF-8.
    Design other;
    other.pointStep = 7;
    other.frameCount = 300;
    const QByteArray oddName = folder + "/odd\xffname.orvanta";
    {
        const QByteArray json = orvanta::document::designToJson(other);
        const int fd = ::open(oddName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, json.constData(), std::size_t(json.size())), json.size());
        ::close(fd);
    }
    std::atomic<bool> done = false;
    std::thread rescue([&] {
        for (int waited = 0; !done; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (waited >= 3000)
                if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                    ::close(fd);
        }
    });

    FakeDesktop desktop;
    SaveFileOutputs files;
    MainWindow window(desktop, files, dir.filePath(settingsFileName()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    changeDesign(window, [](Design& d) { d.pointStep = 9; });
    const Design onShow = window.document().design();
    auto* open = window.findChild<QAction*>(QStringLiteral("openDesign"));
    ASSERT_NE(open, nullptr);

    auto byShortcut = [&](const QString& path) {
        desktop.filePath = path;
        open->trigger();
    };
    auto byDrop = [&](const QString& path) {
        QMimeData data;
        // The URL spells the name's bytes, as a file manager sends it.
        data.setUrls({QUrl::fromEncoded("file://" + orvanta::document::systemPath(path).toPercentEncoding("/"))});
        QWidget* target = &part<QWidget>(window, "frameCountField");
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        QTest::qWait(0); // the design opens once the drop is over
    };
    const std::pair<const char*, std::function<void(const QString&)>> ways[] = {
        {"by the open shortcut", byShortcut}, {"by a drop", byDrop}};
    for (const auto& [way, openBy] : ways) {
        for (const QString& path : {fifo, fifoLink, zero, dir.path() + QStringLiteral("/folder.orvanta")}) {
            SCOPED_TRACE(std::string(way) + ": " + path.toStdString());
            if (path.endsWith(u"folder.orvanta") && !QFileInfo::exists(path)) {
                ASSERT_TRUE(QDir().mkdir(path));
            }
            desktop.fileFailures.clear();
            openBy(path);
            ASSERT_EQ(desktop.fileFailures.size(), 1);
            EXPECT_EQ(desktop.fileFailures[0],
                      QStringLiteral("Cannot open the design \"%1\": it is not a regular file.").arg(path));
            EXPECT_EQ(window.document().design(), onShow);
            expectWorking(window);
            changeDesign(window, [&](Design& d) { d = onShow; });
        }
        desktop.fileFailures.clear();
        openBy(orvanta::document::pathFromSystem(oddName));
        EXPECT_TRUE(desktop.fileFailures.isEmpty()) << desktop.fileFailures.value(0).toStdString();
        EXPECT_EQ(window.document().design().pointStep, 7);
        EXPECT_EQ(window.document().design().frameCount, 300);
        changeDesign(window, [&](Design& d) { d = onShow; });
    }
    done = true;
    rescue.join();
    EXPECT_TRUE(window.close());
    ::unlink(oddName.constData()); // a name Qt could not remove
}

// ---- saves

class SaveFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.isValid() && m_out.isValid());
        m_window = std::make_unique<MainWindow>(m_desktop, m_files, settingsPath());
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        // A ramp, so that every frame differs from the next.
        auto* panel = &part<SurfaceWidget>(window(), "complexityPanel");
        QTest::mouseClick(panel, Qt::LeftButton, {}, panel->contentsRect().topLeft() + QPoint(2, 95));
    }
    void TearDown() override { m_files.beforeFirstWrite = nullptr; }

    MainWindow& window() { return *m_window; }
    QString settingsPath() const { return m_settings.filePath(settingsFileName()); }
    QString outPath(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }
    void setFrameCount(float frames)
    {
        changeDesign(window(), [&](Design& d) { d.frameCount = frames; });
    }

    // Saves through the Save button to `path` and waits for the end of the save; `midSave` runs
    // on the writing thread with the file open. Gives what saveFinished said.
    QString save(const QString& path, std::function<void(std::size_t)> midSave = nullptr)
    {
        m_desktop.failures.clear();
        m_desktop.savePath = path;
        m_files.beforeFirstWrite = std::move(midSave);
        QSignalSpy finished(&window(), &MainWindow::saveFinished);
        QTest::mouseClick(&part<QWidget>(window(), "saveButton"), Qt::LeftButton);
        const bool ended = QTest::qWaitFor([&] { return finished.count() > 0; }, 60000);
        m_files.beforeFirstWrite = nullptr;
        EXPECT_TRUE(ended) << "the save did not end";
        EXPECT_FALSE(window().isSaving());
        EXPECT_EQ(finished.count(), 1);
        return ended ? finished.at(0).at(0).toString() : QStringLiteral("(no end)");
    }

    // The save failed, said so once naming the path, and left the folder as `before`.
    void expectFailed(const QString& error, const QString& path, const QString& folder,
                      const std::map<QString, Bytes>& before)
    {
        ASSERT_EQ(m_desktop.failures.size(), 1);
        EXPECT_FALSE(error.isEmpty()) << "saveFinished told a failed save as written";
        EXPECT_TRUE(m_desktop.failures[0].contains(path)) << m_desktop.failures[0].toStdString();
        // The user is told why, too: the reason the system gave, not a placeholder.
        EXPECT_FALSE(m_desktop.failures[0].contains(QStringLiteral("Unknown error")))
            << m_desktop.failures[0].toStdString();
        EXPECT_EQ(snapshot(folder), before) << "the folder changed";
        expectUnlocked(window());
    }

    // A complete, sound file of the current frame count.
    void expectComplete(const QString& error, const QString& path)
    {
        EXPECT_EQ(error, QString());
        EXPECT_TRUE(m_desktop.failures.isEmpty()) << m_desktop.failures.value(0).toStdString();
        const Bytes bytes = readFile(path);
        const auto file = readIlda(bytes);
        ASSERT_TRUE(file.errors.empty()) << file.errors.front();
        EXPECT_EQ(int(file.frames.size()), window().document().design().frameCount);
        std::size_t records = 0;
        for (const auto& frame : file.frames)
            records += frame.records.size();
        EXPECT_EQ(bytes.size(), 32 * (file.frames.size() + 1) + 8 * records);
        expectUnlocked(window());
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_out;
    FakeDesktop m_desktop;
    HookedOutputs m_files;
    std::unique_ptr<MainWindow> m_window;
};

// Failures that come from the path or from the folder changing under the save.
TEST_F(SaveFaultTest, FailedSaveKeepsTheFolderAsItWas)
{
    const Bytes older = text("an older show");
    writeFile(outPath("older.ild"), older);
    ASSERT_TRUE(QDir(m_out.path()).mkdir(QStringLiteral("folder.ild")));
    setFrameCount(20);

    struct Case {
        const char* name;
        QString path;
        std::function<void()> prepare;
        std::function<void(std::size_t)> midSave;
        // What the message must give as the reason, when that is certain; and what it must not.
        const char* reason;
        const char* notReason;
    };
    const QString sub = outPath("sub");
    const Case cases[] = {
        {"a directory in the way", outPath("folder.ild"), nullptr, nullptr, nullptr, nullptr},
        {"a missing folder", outPath("gone/show.ild"), nullptr, nullptr, "No such file or directory", nullptr},
        {"the file system cannot be written", QStringLiteral("/proc/self/orvanta-show.ild"), nullptr, nullptr,
         nullptr, "No such file or directory"},
        // The folder is there; it is the file system that takes no new files.
        {"a folder that takes no files", QStringLiteral("/proc/orvanta-show.ild"), nullptr, nullptr,
         "a temporary file could not be created in \"/proc\" (Operation not supported)", "No such file or directory"},
        {"the folder removed while saving", sub + QStringLiteral("/show.ild"),
         [&] {
             ASSERT_TRUE(QDir().mkdir(sub));
             writeFile(sub + QStringLiteral("/show.ild"), text("kept until the folder goes"));
         },
         [&](std::size_t) { EXPECT_TRUE(QDir(sub).removeRecursively()); },
         nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare)
            c.prepare();
        auto before = snapshot(m_out.path());
        before.erase(QStringLiteral("sub")); // it goes, with everything in it
        const QString error = save(c.path, c.midSave);
        expectFailed(error, c.path, m_out.path(), before);
        if (!m_desktop.failures.isEmpty()) {
            const QString& message = m_desktop.failures[0];
            if (c.reason) {
                EXPECT_TRUE(message.contains(QString::fromUtf8(c.reason))) << message.toStdString();
            }
            if (c.notReason) {
                EXPECT_FALSE(message.contains(QString::fromUtf8(c.notReason))) << message.toStdString();
            }
        }
        EXPECT_EQ(readFile(outPath("older.ild")), older);
        expectWorking(window());
    }
}

// A save of any kind (the ILDA file, a design, the preview picture) replaces only a regular file.
// A device, FIFO, socket or folder named by the path, directly or at the end of its links, refuses
// the save with a message and stays as it was; nothing else is left in the folder. A link to a
// regular file is written through and stays a link.
TEST_F(SaveFaultTest, SpecialFilesAreNeverReplaced)
{
    enum class Kind { Fifo, Socket, Folder, Device };
    struct Case {
        const char* name;
        Kind kind;
        bool link;
    };
    const Case cases[] = {
        {"a FIFO", Kind::Fifo, false},          {"a link to a FIFO", Kind::Fifo, true},
        {"a socket", Kind::Socket, false},      {"a link to a folder", Kind::Folder, true},
        {"a device", Kind::Device, false},      {"a link to a device", Kind::Device, true},
    };
    enum class Save { Ilda, Design, Picture };
    setFrameCount(10);
    const QString target = outPath("special");
    const QByteArray targetName = QFile::encodeName(target);
    for (const auto& c : cases) {
        for (const Save kind : {Save::Ilda, Save::Design, Save::Picture}) {
            SCOPED_TRACE(std::string(c.name) + (kind == Save::Ilda ? ", ILDA" : kind == Save::Design ? ", design" : ", PNG"));
            const QString path = c.link ? outPath("show") : target;
            int socketFd = -1;
            bool made = false;
            switch (c.kind) {
            case Kind::Fifo:
                made = ::mkfifo(targetName.constData(), 0644) == 0;
                break;
            case Kind::Folder:
                made = QDir().mkdir(target);
                break;
            case Kind::Socket: {
                socketFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_un address{};
                address.sun_family = AF_UNIX;
                ASSERT_LT(std::size_t(targetName.size()), sizeof address.sun_path);
                std::memcpy(address.sun_path, targetName.constData(), std::size_t(targetName.size()));
                made = ::bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
                break;
            }
            case Kind::Device:
                // A null device of its own, which takes any write. Only root may make one.
                made = ::mknod(targetName.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
                break;
            }
            if (!made) {
                std::printf("[   NOTE   ] %s skipped: %s\n", c.name, std::strerror(errno));
                if (socketFd >= 0)
                    ::close(socketFd);
                break;
            }
            if (c.link) {
                ASSERT_EQ(::symlink(targetName.constData(), QFile::encodeName(path).constData()), 0);
            }
            struct stat before {};
            ASSERT_EQ(::lstat(targetName.constData(), &before), 0);

            m_desktop.fileFailures.clear();
            QStringList told;
            switch (kind) {
            case Save::Ilda:
                save(path);
                told = m_desktop.failures;
                break;
            case Save::Design:
                EXPECT_FALSE(window().saveDesignFile(path));
                told = m_desktop.fileFailures;
                break;
            case Save::Picture:
                EXPECT_FALSE(window().savePreviewFile(path));
                told = m_desktop.fileFailures;
                break;
            }
            ASSERT_EQ(told.size(), 1);
            EXPECT_TRUE(told[0].contains(path)) << told[0].toStdString();
            EXPECT_TRUE(told[0].contains(QStringLiteral("it is not a regular file"))) << told[0].toStdString();

            struct stat after {};
            ASSERT_EQ(::lstat(targetName.constData(), &after), 0);
            EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the special file was replaced";
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_rdev, before.st_rdev);
            if (c.link) {
                EXPECT_TRUE(QFileInfo(path).isSymLink());
            }
            QStringList expected{QStringLiteral("special")};
            if (c.link)
                expected << QStringLiteral("show");
            QStringList names = QDir(m_out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            names.sort();
            expected.sort();
            EXPECT_EQ(names, expected) << "something was left in the folder";
            expectUnlocked(window());

            if (socketFd >= 0)
                ::close(socketFd);
            QFile::remove(path);
            if (c.kind == Kind::Folder)
                QDir().rmdir(target);
            else
                QFile::remove(target);
        }
    }
    expectWorking(window());

    // Through a link to a regular file: written, and the link stays.
    const QString older = outPath("older.ild");
    writeFile(older, text("the show before"));
    const QString link = outPath("link.ild");
    ASSERT_EQ(::symlink("older.ild", QFile::encodeName(link).constData()), 0);
    expectComplete(save(link), older);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// A save ends with its folder flushed to disk, so that the renamed file, not the older one, is
// what a power cut leaves. A flush that fails is a failed save: the user is told that the older
// file may come back.
TEST_F(SaveFaultTest, SaveFlushesItsFolder)
{
    const QString path = outPath("show.ild");
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(m_out.path()).constData(), &folder), 0);
    setFrameCount(10);

    struct Case {
        const char* name;
        int error;
        bool older;
    };
    const Case cases[] = {
        {"the flush succeeds", 0, true},
        {"the disk fails the flush", EIO, true},
        {"the disk fails the flush of a new file", EIO, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (c.older)
            writeFile(path, text("the older show"));
        g_folderSyncs = {folder.st_dev, folder.st_ino, c.error, 0};
        const QString error = save(path);
        const int calls = g_folderSyncs.calls;
        g_folderSyncs = {};
        EXPECT_GE(calls, 1) << "the folder was not flushed";
        if (c.error == 0) {
            expectComplete(error, path);
        } else {
            ASSERT_EQ(m_desktop.failures.size(), 1);
            const QString& message = m_desktop.failures[0];
            EXPECT_FALSE(error.isEmpty()) << "saveFinished told a failed save as written";
            EXPECT_TRUE(message.contains(QStringLiteral("\"") + path + QStringLiteral("\""))) << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromLocal8Bit(std::strerror(EIO)))) << message.toStdString();
            EXPECT_EQ(message.contains(QStringLiteral("the older \"show.ild\" may come back")), c.older)
                << message.toStdString();
            EXPECT_EQ(message.contains(QStringLiteral("may still lose \"show.ild\"")), !c.older) << message.toStdString();
            expectUnlocked(window());
        }
        EXPECT_EQ(snapshot(m_out.path()).size(), 1u) << "a temporary file remained";
        expectWorking(window());
    }
}

// The disk fills up in the middle of the save: the older file on it stays, no temporary file
// remains, and the next save elsewhere goes through.
TEST_F(SaveFaultTest, FullDiskKeepsTheOlderFile)
{
    const QString disk = m_out.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    MOUNT_OR_SKIP(tmpfs, Mount::tmpfs(disk, 64 * 1024, error));
    const QString path = disk + QStringLiteral("/show.ild");
    const Bytes older = text("the show that was there before");
    writeFile(path, older);
    const auto before = snapshot(disk);
    // 100 frames of a few hundred points: several times what the disk holds.
    ASSERT_EQ(window().document().design().frameCount, 100);
    expectFailed(save(path), path, disk, before);
    EXPECT_EQ(readFile(path), older);
    expectWorking(window());

    const QString elsewhere = outPath("elsewhere.ild");
    expectComplete(save(elsewhere), elsewhere);
}

// A read-only folder: the older file in it stays and nothing is added.
TEST_F(SaveFaultTest, ReadOnlyFolderKeepsTheOlderFile)
{
    const QString folder = m_out.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + QStringLiteral("/show.ild");
    const Bytes older = text("read-only show");
    writeFile(path, older);
    MOUNT_OR_SKIP(ro, Mount::readOnly(folder, error));
    const auto before = snapshot(folder);
    setFrameCount(10);
    expectFailed(save(path), path, folder, before);
    EXPECT_EQ(readFile(path), older);
    expectWorking(window());
}

// Files short enough to sit whole in the output buffer until the commit, on a disk already full:
// a short sequence, a design and a preview picture. Each save fails with the system's reason,
// the older files stay as they were and no temporary file remains.
TEST_F(SaveFaultTest, ShortFilesOnAFullDiskKeepTheOlderFiles)
{
    const QString disk = m_out.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    MOUNT_OR_SKIP(tmpfs, Mount::tmpfs(disk, 64 * 1024, error));
    const QString show = disk + QStringLiteral("/show.ild");
    const QString design = disk + QStringLiteral("/figure.orvanta");
    const QString picture = disk + QStringLiteral("/figure.png");
    writeFile(show, text("the show that was there before"));
    writeFile(design, text("the design that was there before"));
    writeFile(picture, text("the picture that was there before"));
    // The rest of the disk taken by another file.
    {
        QFile filler(disk + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    const auto before = snapshot(disk);
    const QString noSpace = QString::fromLocal8Bit(std::strerror(ENOSPC));

    // 10 frames of one turn at 30 degrees: about 1.5 kB, far less than the output's buffer.
    orvanta::engine::Design tiny;
    tiny.amplitude = {{2, 52}, {492, 52}};
    tiny.complexity = {{2, 101}, {492, 101}};
    tiny.pointStep = 30;
    tiny.algorithm = orvanta::engine::Algorithm::Integer;
    tiny.frameCount = 10;
    window().document().applyDesign(tiny);
    expectComplete(save(outPath("tiny.ild")), outPath("tiny.ild"));
    ASSERT_LT(readFile(outPath("tiny.ild")).size(), 4096u);
    expectFailed(save(show), show, disk, before);
    EXPECT_TRUE(m_desktop.failures.value(0).contains(noSpace)) << m_desktop.failures.value(0).toStdString();

    for (const QString& path : {design, picture}) {
        SCOPED_TRACE(path.toStdString());
        m_desktop.fileFailures.clear();
        EXPECT_FALSE(path == design ? window().saveDesignFile(path) : window().savePreviewFile(path));
        ASSERT_EQ(m_desktop.fileFailures.size(), 1);
        EXPECT_TRUE(m_desktop.fileFailures[0].contains(path)) << m_desktop.fileFailures[0].toStdString();
        EXPECT_TRUE(m_desktop.fileFailures[0].contains(noSpace)) << m_desktop.fileFailures[0].toStdString();
        EXPECT_EQ(snapshot(disk), before) << "the disk changed";
    }
    expectWorking(window());
}

// Someone else replaces the file while the save runs: the save still commits over it, so the
// path ends up holding the complete new sequence, and no temporary file remains.
TEST_F(SaveFaultTest, FileReplacedMidSaveEndsAsTheNewSequence)
{
    const QString path = outPath("show.ild");
    writeFile(path, text("the first version"));
    setFrameCount(30);
    const QString error = save(path, [&](std::size_t) {
        const QString other = outPath("other.tmp");
        writeFile(other, text("someone else's version, written while the save ran"));
        EXPECT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    });
    expectComplete(error, path);
    EXPECT_EQ(snapshot(m_out.path()).size(), 1u) << "a temporary file remained";
}

// Linux file locks are advisory: a lock taken on the file mid-save does not stop the save, which
// replaces the path by its new file. The lock holder keeps the older file it opened.
TEST_F(SaveFaultTest, FileLockedMidSaveStillCompletes)
{
    const QString path = outPath("show.ild");
    const Bytes older = text("the locked version");
    writeFile(path, older);
    setFrameCount(30);
    int fd = -1;
    const QString error = save(path, [&](std::size_t) {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    });
    ASSERT_GE(fd, 0);
    expectComplete(error, path);
    EXPECT_EQ(snapshot(m_out.path()).size(), 1u) << "a temporary file remained";
    Bytes held(older.size() + 8);
    const auto got = ::pread(fd, held.data(), held.size(), 0);
    held.resize(std::size_t(std::max<ssize_t>(got, 0)));
    EXPECT_EQ(held, older);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

// Closing the window mid-save cancels the save: the older file stays, no partial or temporary
// file remains, no failure is told, and the window closes with the settings written.
TEST_F(SaveFaultTest, WindowClosedMidSaveKeepsTheOlderFile)
{
    const QString path = outPath("show.ild");
    const Bytes older = text("the show before the close");
    writeFile(path, older);
    const auto before = snapshot(m_out.path());
    changeDesign(window(), [](Design& d) { d.pointStep = 9; });

    // The writing thread holds the file open until the window has been closed, or for a while.
    std::atomic<bool> writing = false;
    std::atomic<bool> closed = false;
    m_files.beforeFirstWrite = [&](std::size_t) {
        writing = true;
        for (int waited = 0; !closed && waited < 2000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    m_desktop.savePath = path;
    QSignalSpy finished(&window(), &MainWindow::saveFinished);
    QTest::mouseClick(&part<QWidget>(window(), "saveButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 30000)) << "the save never wrote";
    EXPECT_TRUE(window().isSaving());
    // The close waits for the save's threads, so the writing thread is let go from another one.
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        closed = true;
    });
    EXPECT_TRUE(window().close());
    letGo.join();
    m_files.beforeFirstWrite = nullptr;
    QTest::qWait(100); // an end of the save, were one still on its way
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(window().isBusy());
    EXPECT_EQ(finished.count(), 0) << "a cancelled save reported an end";
    EXPECT_TRUE(m_desktop.failures.isEmpty()) << m_desktop.failures.value(0).toStdString();
    EXPECT_EQ(snapshot(m_out.path()), before);
    EXPECT_EQ(readFile(settingsPath()), (Bytes{9, 0, 0, 0}));
}

TEST_F(SaveFaultTest, WindowClosedMidPlaybackClosesWithSettingsWritten)
{
    changeDesign(window(), [](Design& d) { d.pointStep = 21; });
    auto* box = &part<QCheckBox>(window(), "showPointsBox");
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    const bool dots = box->isChecked();
    auto* frameNumber = &part<orvanta::window::ReadoutLabel>(window(), "frameNumber");
    QSignalSpy finished(&window(), &MainWindow::playbackFinished);
    const int base = window().document().framesShown();
    QTest::mouseClick(&part<QWidget>(window(), "previewButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window().document().framesShown() - base >= 7; }, 30000));
    ASSERT_TRUE(window().isPlaying());
    const QString shownWhenClosed = frameNumber->text();
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(window().isPlaying());
    EXPECT_EQ(finished.count(), 1);
    QTest::qWait(50);
    EXPECT_EQ(frameNumber->text(), shownWhenClosed) << "the playback went on after the close";
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(window().isBusy());
    EXPECT_EQ(readFile(settingsPath()), (Bytes{21, 0, std::uint8_t(dots ? 1 : 0), 0}));
}

// SIGTERM, SIGINT or SIGHUP while a save or a playback runs end the window at once: the save is
// abandoned (the older file stays, no partial or temporary file, no message), the playback
// stops, the settings file is written and the window goes.
TEST_F(SaveFaultTest, TerminationMidSaveOrPlaybackEndsTheWindowAtOnce)
{
    const QString path = outPath("show.ild");
    const Bytes older = text("the show before the signal");
    writeFile(path, older);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const bool saving : {true, false}) {
            SCOPED_TRACE(std::string(strsignal(signal)) + (saving ? " mid-save" : " mid-playback"));
            m_window = std::make_unique<MainWindow>(m_desktop, m_files, settingsPath());
            window().show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
            setFrameCount(32000);
            changeDesign(window(), [&](Design& d) { d.pointStep = std::uint8_t(signal); });
            orvanta::document::TerminationRequests termination([this] { window().terminate(); });
            const auto before = snapshot(m_out.path());
            m_desktop.failures.clear();
            QSignalSpy saved(&window(), &MainWindow::saveFinished);
            QSignalSpy played(&window(), &MainWindow::playbackFinished);

            // The writing thread holds the file open until the signal has come, or for a while.
            std::atomic<bool> writing = false;
            std::atomic<bool> signalled = false;
            if (saving) {
                m_files.beforeFirstWrite = [&](std::size_t) {
                    writing = true;
                    for (int waited = 0; !signalled && waited < 2000; waited += 5)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                };
                m_desktop.savePath = path;
                QTest::mouseClick(&part<QWidget>(window(), "saveButton"), Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([&] { return writing.load(); }, 30000)) << "the save never wrote";
                ASSERT_TRUE(window().isSaving());
            } else {
                const int base = window().document().framesShown();
                QTest::mouseClick(&part<QWidget>(window(), "previewButton"), Qt::LeftButton);
                ASSERT_TRUE(QTest::qWaitFor([&] { return window().document().framesShown() - base >= 3; }, 30000));
                ASSERT_TRUE(window().isPlaying());
            }
            // The end waits for the save's threads, so the writing thread is let go from another.
            std::thread letGo([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                signalled = true;
            });
            ::raise(signal);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window().isVisible(); }, 5000)) << "the window stayed";
            letGo.join();
            m_files.beforeFirstWrite = nullptr;
            const int shown = window().document().framesShown();
            QTest::qWait(100); // an end of the save or another frame, were one still on its way
            EXPECT_FALSE(window().isBusy());
            EXPECT_EQ(window().document().framesShown(), shown) << "the playback went on";
            EXPECT_EQ(saved.count(), 0) << "an abandoned save reported an end";
            EXPECT_EQ(played.count(), saving ? 0 : 1);
            EXPECT_TRUE(m_desktop.failures.isEmpty()) << m_desktop.failures.value(0).toStdString();
            EXPECT_EQ(snapshot(m_out.path()), before);
            EXPECT_EQ(readFile(settingsPath()), (Bytes{std::uint8_t(signal), 0, 0, 0}));
        }
    }
    EXPECT_EQ(readFile(path), older);
}

// ---- the desktop's own dialogs

// Watches the application's modal dialogs from a timer while a test waits in one of them.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget*)> onModal)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [onModal] {
            if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
                onModal(modal);
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// One of the window's file dialogs: how the user opens it and the file they would go on to save.
struct FileDialogCase {
    const char* name;
    const char* file;
    void (*open)(MainWindow&);
};

void PrintTo(const FileDialogCase& c, std::ostream* os)
{
    *os << c.name;
}

void triggerAction(MainWindow& window, const char* name)
{
    auto* action = window.findChild<QAction*>(QLatin1StringView(name));
    ASSERT_NE(action, nullptr) << "the window has no " << name << " action";
    action->trigger();
}

class TerminationWhileAFileDialogIsOpen : public ::testing::TestWithParam<FileDialogCase> {};

// A termination request (SIGTERM, as a session ending sends) while a file dialog is open (the
// Save dialog, the design's or the picture's) ends the dialog as a cancel, and the window closes
// at once with its settings kept. Nothing is saved and no message claims a save.
TEST_P(TerminationWhileAFileDialogIsOpen, CancelsItAndCloses)
{
    QTemporaryDir settings;
    QTemporaryDir out;
    const QString path = out.filePath(QLatin1StringView(GetParam().file));
    DesktopPlatform desktop;
    SaveFileOutputs files;
    MainWindow window(desktop, files, settings.filePath(settingsFileName()));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    changeDesign(window, [](Design& d) { d.pointStep = 9; });
    orvanta::document::TerminationRequests termination([&window] { window.close(); });

    int dialogTicks = 0;
    bool confirmedByUser = false;
    QStringList messages;
    ModalWatch watch([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            box->reject();
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            if (dialogTicks++ == 0) {
                ::raise(SIGTERM);
            } else if (dialogTicks == 25) {
                // Still open half a second after the request: the user goes on and saves.
                confirmedByUser = true;
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(name, nullptr);
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            } else if (dialogTicks > 50) {
                static_cast<QDialog*>(dialog)->done(QDialog::Rejected); // the test gives up
            }
        }
    });
    GetParam().open(window);

    EXPECT_GE(dialogTicks, 1) << "the dialog never showed";
    EXPECT_FALSE(confirmedByUser) << "the dialog stayed open after the termination request";
    EXPECT_TRUE(messages.isEmpty()) << messages.value(0).toStdString();
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(window.isBusy());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QDir(out.path()).isEmpty());
    EXPECT_EQ(readFile(settings.filePath(settingsFileName())), (Bytes{9, 0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(
    SaveDialogFaultTest, TerminationWhileAFileDialogIsOpen,
    ::testing::Values(
        FileDialogCase{"SaveDialog", "show.ild",
                       [](MainWindow& w) { QTest::mouseClick(&part<QWidget>(w, "saveButton"), Qt::LeftButton); }},
        FileDialogCase{"DesignDialog", "figure.orvanta", [](MainWindow& w) { triggerAction(w, "saveDesign"); }},
        FileDialogCase{"PictureDialog", "preview.png", [](MainWindow& w) { triggerAction(w, "savePreview"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The failure box shortens a path too wide for the screen in the middle, keeping its start and
// its file name, and gives the whole message as the details.
// A termination request while a message is open (a refused design, a failed save, About)
// closes the message at once and ends the window with its settings kept; it never waits for OK.
TEST(SaveDialogFaultTest, TerminationWhileAMessageIsOpenClosesItAndEnds)
{
    QTemporaryDir settings;
    QTemporaryDir out;
    // The real messages; the file dialogs answer at once with a path that fails.
    struct Failing : DesktopPlatform {
        QString path;
        std::optional<orvanta::document::SaveTarget> askSavePath(orvanta::sequence::IldaFormat format,
                                                              const std::string&) override
        {
            return orvanta::document::SaveTarget{path.toStdString(), format};
        }
        std::optional<std::string> askFilePath(FileDialog, const std::string&) override { return path.toStdString(); }
    };
    const QString missing = out.filePath(QStringLiteral("gone/show"));
    enum class Message { RefusedDesign, FailedDesignSave, FailedSave, About };
    const std::pair<const char*, Message> cases[] = {
        {"a refused design", Message::RefusedDesign},
        {"a design that could not be saved", Message::FailedDesignSave},
        {"a save that failed", Message::FailedSave},
        {"About", Message::About},
    };
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        for (const auto& [name, message] : cases) {
            SCOPED_TRACE(std::string(name) + ", " + strsignal(signal));
            Failing desktop;
            desktop.path = missing;
            SaveFileOutputs files;
            MainWindow window(desktop, files, settings.filePath(settingsFileName()));
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            changeDesign(window, [](Design& d) { d.pointStep = 11; });
            orvanta::document::TerminationRequests termination([&window] { window.terminate(); });

            int ticks = 0;
            bool stayedOpen = false;
            ModalWatch watch([&](QWidget* modal) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (box == nullptr)
                    return;
                if (ticks++ == 0) {
                    ::raise(signal);
                } else if (ticks > 25) {
                    stayedOpen = true; // half a second after the request: the user gives up
                    box->reject();
                }
            });
            switch (message) {
            case Message::RefusedDesign:
                window.findChild<QAction*>(QStringLiteral("openDesign"))->trigger();
                break;
            case Message::FailedDesignSave:
                window.findChild<QAction*>(QStringLiteral("saveDesign"))->trigger();
                break;
            case Message::FailedSave:
                QTest::mouseClick(&part<QWidget>(window, "saveButton"), Qt::LeftButton);
                EXPECT_TRUE(QTest::qWaitFor([&] { return ticks > 0 && !window.isSaving(); }, 10000));
                break;
            case Message::About:
                QTest::mouseClick(&part<QWidget>(window, "aboutLabel"), Qt::LeftButton);
                break;
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible() || stayedOpen; }, 5000));
            EXPECT_GE(ticks, 1) << "no message showed";
            EXPECT_FALSE(stayedOpen) << "the message stayed open after the termination request";
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_FALSE(window.isVisible());
            EXPECT_FALSE(window.isBusy());
            EXPECT_EQ(readFile(settings.filePath(settingsFileName())), (Bytes{11, 0, 0, 0}));
            EXPECT_TRUE(QDir(out.path()).isEmpty());
        }
    }
}

// A second signal, while the program is still ending after the first, ends it at once, as that
// signal does by default. A child process stands for a program whose end takes for ever.
TEST(TerminationTest, SecondSignalEndsTheProcessAtOnce)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        int ready[2];
        ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int requests = 0;
            orvanta::document::TerminationRequests termination([&requests] { ++requests; });
            const char byte = 1;
            [[maybe_unused]] const auto n = ::write(ready[1], &byte, 1);
            for (;;)
                ::pause(); // the end never comes by itself
        }
        ::close(ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        int status = 0;
        ASSERT_EQ(::kill(child, signal), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the first signal did not leave the ending to the program";
        ASSERT_EQ(::kill(child, signal), 0);
        pid_t ended = 0;
        for (int waited = 0; ended == 0 && waited < 3000; waited += 10) {
            ended = ::waitpid(child, &status, WNOHANG);
            if (ended == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ADD_FAILURE() << "the second signal did not end the process";
            continue;
        }
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    }
}

// The file dialogs list a folder without reading any file in it: a file that never gives its
// contents (/proc/kmsg for root, a FIFO) would hold the dialog's listing, and the window with it,
// for good. A read shows in a file's last access; a FIFO opened for reading, in that a writer end
// opened without blocking succeeds.
TEST(SaveDialogFaultTest, FileDialogsReadNoFileToListAFolder)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.orvanta"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const char* name : {"link.orvanta", "link.ild", "link.png", "link"})
        ASSERT_TRUE(QFile::link(fifo, dir.filePath(QLatin1StringView(name))));
    // Files the dialogs show, with a last access long before their last change: a read of any
    // of them moves that access to now.
    const char* const shownNames[] = {"shown.orvanta", "shown.png", "shown"};
    for (const char* name : shownNames) {
        QFile shown(dir.filePath(QLatin1StringView(name)));
        ASSERT_TRUE(shown.open(QIODevice::WriteOnly));
        shown.write("{ not empty }");
        shown.close();
        const timespec times[2] = {{946684800, 0}, {0, UTIME_NOW}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(shown.fileName()).constData(), times, 0), 0);
    }
    std::atomic<bool> done = false;
    std::atomic<int> reads = 0;
    std::thread watch([&] {
        while (!done) {
            if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                ++reads; // and the reader gets an end of file
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    DesktopPlatform desktop;
    using Dialog = orvanta::document::Desktop::FileDialog;
    for (const Dialog kind : {Dialog::OpenDesign, Dialog::SaveDesign, Dialog::SavePreview}) {
        SCOPED_TRACE(int(kind));
        int ticks = 0;
        bool listed = false;
        ModalWatch closer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            if (dialog == nullptr)
                return;
            auto* model = dialog->findChild<QFileSystemModel*>();
            ASSERT_NE(model, nullptr);
            if (ticks++ == 0) {
                dialog->setDirectory(dir.path());
                return;
            }
            // Listed with their types, which the dialog shows in its detail view.
            const QModelIndex folder = model->index(dir.path());
            for (int row = 0; row < model->rowCount(folder); ++row) {
                listed = listed || !model->type(model->index(row, 0, folder)).isEmpty();
            }
            if ((listed && ticks > 25) || ticks > 500)
                dialog->reject(); // or the test gives up
        });
        EXPECT_FALSE(desktop.askFilePath(kind, dir.path().toStdString()).has_value());
        EXPECT_TRUE(listed) << "the folder was never listed";
    }
    done = true;
    watch.join();
    EXPECT_EQ(reads.load(), 0) << "the dialog read a file to list the folder";
    for (const char* name : shownNames) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(dir.filePath(QLatin1StringView(name))).constData(), &info), 0);
        EXPECT_EQ(info.st_atim.tv_sec, 946684800) << name << " was read to list the folder";
    }
}

TEST(SaveDialogFaultTest, FailureBoxShortensLongPathsInTheMiddle)
{
    QString longPath = QStringLiteral("/home/someone");
    while (longPath.size() < 4430)
        longPath += QStringLiteral("/a-folder-with-a-long-name-") + QString::number(longPath.size());
    longPath += QStringLiteral("/show.ild");
    struct Case {
        const char* name;
        QString path;
        bool shortened;
    };
    const Case cases[] = {
        {"a path of thousands of characters", longPath, true},
        {"a short path", QStringLiteral("/home/someone/show.ild"), false},
        {"a path that looks like markup", QStringLiteral("/home/someone/<b>show</b>.ild"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString message = QStringLiteral("Could not save \"") + c.path + QStringLiteral("\": No space left on device");
        QString shown;
        QString details;
        int boxWidth = 0;
        Qt::TextFormat format = Qt::AutoText;
        ModalWatch watch([&](QWidget* modal) {
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                shown = box->text();
                details = box->detailedText();
                boxWidth = box->width();
                format = box->textFormat();
                box->accept();
            }
        });
        DesktopPlatform().showSaveFailure(message.toStdString());

        const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
        EXPECT_LE(boxWidth, screenWidth);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Could not save \"/home/someone"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("show.ild\": No space left on device"))
                    || shown.endsWith(QStringLiteral("show</b>.ild\": No space left on device")))
            << shown.toStdString();
        if (c.shortened) {
            EXPECT_LT(shown.size(), 200);
            EXPECT_TRUE(shown.contains(QChar(0x2026)));
            EXPECT_EQ(details, message);
        } else {
            EXPECT_EQ(shown, message);
            EXPECT_TRUE(details.isEmpty());
        }
    }
}

} // namespace
