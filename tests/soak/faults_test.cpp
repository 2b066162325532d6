// What the window does when its files let it down: settings files of any length and content or
// none to be had, and saves that meet a full disk, a read-only folder, a folder or file that
// changes under them, or a window closed in the middle. Each ends as the program promises: the
// window keeps working, no older file is damaged, no partial or temporary file remains, and a
// failed save tells the user what failed.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/ilda_reader.h"
#include "tests/window/fake_platform.h"
#include "window/design_actions.h"
#include "window/vortel_form.h"

using orvanta::testing::FakePlatform;
using orvanta::testing::readIlda;
using orvanta::window::VortelForm;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

void writeFile(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size())), qint64(bytes.size()));
}

Bytes text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

// Every entry of a folder with its contents (folders with none).
std::map<QString, Bytes> snapshot(const QString& dir)
{
    std::map<QString, Bytes> entries;
    const QDir d(dir);
    for (const QString& name : d.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        entries[name] = QFileInfo(d.filePath(name)).isDir() ? Bytes{} : readFile(d.filePath(name));
    return entries;
}

// The controls that saving and playback lock, all usable again.
void expectUnlocked(VortelForm& f)
{
    for (QWidget* w : std::initializer_list<QWidget*>{f.cmdPreview, f.cmdSave, f.Command1[0], f.Command1[1],
                                                      f.Combo1, f.Slider1, f.picAmplitude, f.picComplex})
        EXPECT_TRUE(w->isEnabled()) << w->metaObject()->className();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(f.isBusy());
}

// The window still answers: a press on a panel draws a frame, a preset applies.
void expectWorking(VortelForm& f)
{
    const int shown = f.framesShown();
    QTest::mouseClick(f.picAmplitude, Qt::LeftButton, {}, f.picAmplitude->contentsRect().topLeft() + QPoint(150, 30));
    EXPECT_EQ(f.framesShown(), shown + 1);
    EXPECT_EQ(f.state().AmpY[2], 30);
    f.Combo3Click(1);
    EXPECT_EQ(f.state().PointStep, 2);
    EXPECT_EQ(f.HScroll1->value(), -75);
    EXPECT_EQ(f.Label9->text(), QString::number(f.state().PointCount));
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
    std::int16_t showPoints = 0;
};

Started startAndClose(const QString& settingsPath)
{
    FakePlatform platform;
    VortelForm form(platform, settingsPath);
    form.show();
    Started run{form.Slider1->value(), form.state().PointStep, form.Check1->isChecked(), form.state().ShowPoints};
    expectWorking(form);
    // Back to what start-up gave, so that the close writes the restored settings.
    form.Slider1->setValue(run.slider);
    form.Check1->setChecked(run.checked);
    EXPECT_TRUE(form.close());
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
        const QString path = dir.filePath(QStringLiteral("vortel.dat"));
        writeFile(path, bytes);

        const auto at = [&](std::size_t i) { return i < bytes.size() ? bytes[i] : std::uint8_t(0); };
        const auto step = std::int16_t(std::uint16_t(at(0) | (at(1) << 8)));
        const bool flag = at(2) != 0;
        const int expectedStep = step >= 1 && step <= 30 ? step : 15;

        const Started run = startAndClose(path);
        EXPECT_EQ(run.slider, expectedStep);
        EXPECT_EQ(run.pointStep, expectedStep);
        EXPECT_EQ(run.checked, flag);
        EXPECT_EQ(run.showPoints, flag ? -1 : 0);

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
    const QString folder = dir.filePath(QStringLiteral("vortel.dat"));
    ASSERT_TRUE(QDir().mkdir(folder));
    // A plain file where a folder should be: no one, root included, opens "<file>/vortel.dat".
    const QString plain = dir.filePath(QStringLiteral("plain"));
    writeFile(plain, {5, 0, 1, 0});

    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"directory named vortel.dat", folder},
        {"unreadable: a path through a file", plain + QStringLiteral("/vortel.dat")},
        {"working directory that cannot be written", QStringLiteral("/proc/self/orvanta-test/vortel.dat")},
        {"missing folder", dir.filePath(QStringLiteral("gone/vortel.dat"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Started run = startAndClose(c.path);
        EXPECT_EQ(run.slider, 15);
        EXPECT_EQ(run.pointStep, 15);
        // The box shows what the preview does: no dots when nothing could be read.
        EXPECT_EQ(run.checked, run.showPoints != 0);
        EXPECT_FALSE(QFileInfo(c.path).isFile());
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(readFile(plain), (Bytes{5, 0, 1, 0}));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
}

// A settings file on a read-only file system cannot be opened for writing, so it is passed over,
// and the close leaves it as it was.
TEST(SettingsFaultTest, ReadOnlyWorkingDirectoryKeepsItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vortel.dat"));
    writeFile(path, {5, 0, 1, 0, 42});
    MOUNT_OR_SKIP(ro, Mount::readOnly(dir.path(), error));
    const Started run = startAndClose(path);
    EXPECT_EQ(run.slider, 15);
    EXPECT_EQ(readFile(path), (Bytes{5, 0, 1, 0, 42}));
    EXPECT_EQ(snapshot(dir.path()).size(), 1u);
}

// ---- saves

class SaveFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_settings.isValid() && m_out.isValid());
        m_form = std::make_unique<VortelForm>(m_platform, settingsPath());
        m_form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_form.get()));
        // A ramp, so that every frame differs from the next.
        QTest::mouseClick(form().picComplex, Qt::LeftButton, {}, form().picComplex->contentsRect().topLeft() + QPoint(2, 95));
    }
    void TearDown() override { m_platform.onPump = nullptr; }

    VortelForm& form() { return *m_form; }
    QString settingsPath() const { return m_settings.filePath(QStringLiteral("vortel.dat")); }
    QString outPath(const char* name) const { return m_out.filePath(QString::fromLatin1(name)); }

    // Saves through the Save button to `path`, with `onPump` run at each frame's pump.
    void save(const QString& path, std::function<void(int)> onPump = nullptr)
    {
        m_platform.failures.clear();
        m_platform.savePath = path;
        const int base = m_platform.pumps;
        m_platform.onPump = [&, onPump](int pump) {
            if (onPump)
                onPump(pump - base);
        };
        QTest::mouseClick(form().cmdSave, Qt::LeftButton);
        m_platform.onPump = nullptr;
    }

    // The save failed, said so once naming the path, and left the folder as `before`.
    void expectFailed(const QString& path, const QString& folder, const std::map<QString, Bytes>& before)
    {
        ASSERT_EQ(m_platform.failures.size(), 1);
        EXPECT_TRUE(m_platform.failures[0].contains(path)) << m_platform.failures[0].toStdString();
        // The user is told why, too: the reason the system gave, not a placeholder.
        EXPECT_FALSE(m_platform.failures[0].contains(QStringLiteral("Unknown error")))
            << m_platform.failures[0].toStdString();
        EXPECT_EQ(snapshot(folder), before) << "the folder changed";
        expectUnlocked(form());
    }

    // A complete, sound file of the current frame count.
    void expectComplete(const QString& path)
    {
        EXPECT_TRUE(m_platform.failures.isEmpty()) << m_platform.failures.value(0).toStdString();
        const Bytes bytes = readFile(path);
        const auto file = readIlda(bytes);
        ASSERT_TRUE(file.errors.empty()) << file.errors.front();
        EXPECT_EQ(int(file.frames.size()), int(form().state().FrameCount));
        std::size_t records = 0;
        for (const auto& frame : file.frames)
            records += frame.records.size();
        EXPECT_EQ(bytes.size(), 32 * (file.frames.size() + 1) + 8 * records);
        expectUnlocked(form());
    }

    QTemporaryDir m_settings;
    QTemporaryDir m_out;
    FakePlatform m_platform;
    std::unique_ptr<VortelForm> m_form;
};

// Failures that come from the path or from the folder changing under the save.
TEST_F(SaveFaultTest, FailedSaveKeepsTheFolderAsItWas)
{
    const Bytes older = text("an older show");
    writeFile(outPath("older.ild"), older);
    ASSERT_TRUE(QDir(m_out.path()).mkdir(QStringLiteral("folder.ild")));
    form().state().FrameCount = 20;

    struct Case {
        const char* name;
        QString path;
        std::function<void()> prepare;
        std::function<void(int)> onPump;
    };
    const QString sub = outPath("sub");
    const Case cases[] = {
        {"a directory in the way", outPath("folder.ild"), nullptr, nullptr},
        {"a missing folder", outPath("gone/show.ild"), nullptr, nullptr},
        {"the file system cannot be written", QStringLiteral("/proc/self/orvanta-show.ild"), nullptr, nullptr},
        {"the folder removed while saving", sub + QStringLiteral("/show.ild"),
         [&] {
             ASSERT_TRUE(QDir().mkdir(sub));
             writeFile(sub + QStringLiteral("/show.ild"), text("kept until the folder goes"));
         },
         [&](int k) {
             if (k == 3) {
                 ASSERT_TRUE(QDir(sub).removeRecursively());
             }
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.prepare)
            c.prepare();
        auto before = snapshot(m_out.path());
        before.erase(QStringLiteral("sub")); // it goes, with everything in it
        save(c.path, c.onPump);
        expectFailed(c.path, m_out.path(), before);
        EXPECT_EQ(readFile(outPath("older.ild")), older);
        expectWorking(form());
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
    ASSERT_EQ(form().state().FrameCount, 100.0f);
    save(path);
    expectFailed(path, disk, before);
    EXPECT_EQ(readFile(path), older);
    expectWorking(form());

    const QString elsewhere = outPath("elsewhere.ild");
    save(elsewhere);
    expectComplete(elsewhere);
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
    form().state().FrameCount = 10;
    save(path);
    expectFailed(path, folder, before);
    EXPECT_EQ(readFile(path), older);
    expectWorking(form());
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
    tiny.algorithm = 1;
    tiny.frameCount = 10;
    form().applyDesign(tiny);
    save(outPath("tiny.ild"));
    expectComplete(outPath("tiny.ild"));
    ASSERT_LT(readFile(outPath("tiny.ild")).size(), 4096u);
    save(show);
    expectFailed(show, disk, before);
    EXPECT_TRUE(m_platform.failures.value(0).contains(noSpace)) << m_platform.failures.value(0).toStdString();

    auto& actions = form().designActions();
    for (const QString& path : {design, picture}) {
        SCOPED_TRACE(path.toStdString());
        m_platform.fileFailures.clear();
        EXPECT_FALSE(path == design ? actions.saveDesign(path) : actions.savePreview(path));
        ASSERT_EQ(m_platform.fileFailures.size(), 1);
        EXPECT_TRUE(m_platform.fileFailures[0].contains(path)) << m_platform.fileFailures[0].toStdString();
        EXPECT_TRUE(m_platform.fileFailures[0].contains(noSpace)) << m_platform.fileFailures[0].toStdString();
        EXPECT_EQ(snapshot(disk), before) << "the disk changed";
    }
    expectWorking(form());
}

// Someone else replaces the file while the save runs: the save still commits over it, so the
// path ends up holding the complete new sequence, and no temporary file remains.
TEST_F(SaveFaultTest, FileReplacedMidSaveEndsAsTheNewSequence)
{
    const QString path = outPath("show.ild");
    writeFile(path, text("the first version"));
    form().state().FrameCount = 30;
    save(path, [&](int k) {
        if (k == 5) {
            const QString other = outPath("other.tmp");
            writeFile(other, text("someone else's version, written while the save ran"));
            ASSERT_EQ(std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
        }
    });
    expectComplete(path);
    EXPECT_EQ(snapshot(m_out.path()).size(), 1u) << "a temporary file remained";
}

// Linux file locks are advisory: a lock taken on the file mid-save does not stop the save, which
// replaces the path by its new file. The lock holder keeps the older file it opened.
TEST_F(SaveFaultTest, FileLockedMidSaveStillCompletes)
{
    const QString path = outPath("show.ild");
    const Bytes older = text("the locked version");
    writeFile(path, older);
    form().state().FrameCount = 30;
    int fd = -1;
    save(path, [&](int k) {
        if (k == 5) {
            fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        }
    });
    ASSERT_GE(fd, 0);
    expectComplete(path);
    EXPECT_EQ(snapshot(m_out.path()).size(), 1u) << "a temporary file remained";
    Bytes held(older.size() + 8);
    const auto got = ::pread(fd, held.data(), held.size(), 0);
    held.resize(std::size_t(std::max<ssize_t>(got, 0)));
    EXPECT_EQ(held, older);
    ::flock(fd, LOCK_UN);
    ::close(fd);
}

// Closing the window mid-save ends the save, keeps the older file, says so, and then closes
// with the settings written.
TEST_F(SaveFaultTest, WindowClosedMidSaveKeepsTheOlderFile)
{
    const QString path = outPath("show.ild");
    const Bytes older = text("the show before the close");
    writeFile(path, older);
    const auto before = snapshot(m_out.path());
    form().Slider1->setValue(9);
    save(path, [&](int k) {
        if (k == 4)
            form().close();
    });
    ASSERT_EQ(m_platform.failures.size(), 1);
    EXPECT_TRUE(m_platform.failures[0].contains(path));
    EXPECT_EQ(snapshot(m_out.path()), before);
    EXPECT_EQ(m_platform.pumps, 4) << "the save went on after the close";
    EXPECT_FALSE(form().isVisible());
    EXPECT_EQ(readFile(settingsPath()), (Bytes{9, 0, 0, 0}));
}

TEST_F(SaveFaultTest, WindowClosedMidPlaybackClosesWithSettingsWritten)
{
    form().Slider1->setValue(21);
    QTest::mouseClick(form().Check1, Qt::LeftButton, {}, QPoint(6, 8));
    const bool dots = form().Check1->isChecked();
    const int base = m_platform.pumps;
    m_platform.onPump = [&](int pump) {
        if (pump - base == 7)
            form().close();
    };
    QTest::mouseClick(form().cmdPreview, Qt::LeftButton);
    m_platform.onPump = nullptr;
    EXPECT_EQ(m_platform.pumps - base, 7);
    EXPECT_EQ(form().state().Playing, 0);
    EXPECT_FALSE(form().isVisible());
    EXPECT_FALSE(form().isBusy());
    EXPECT_EQ(readFile(settingsPath()), (Bytes{21, 0, std::uint8_t(dots ? 1 : 0), 0}));
}

} // namespace
