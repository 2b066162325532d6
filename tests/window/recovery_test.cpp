// Nothing lost when things go wrong: the recovery copy of a modified design and the start that
// offers it back, a design file changed by another window before Save writes over it, and a
// recent design whose name is not UTF-8.

#include <algorithm>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "document/design_file.h"
#include "document/recent_designs.h"
#include "document/recovery.h"
#include "tests/support/files.h"
#include "tests/window/fake_platform.h"

namespace {

using orvanta::engine::Design;
using orvanta::testing::bytesOf;
using orvanta::testing::FakeDesktop;
using orvanta::testing::part;
using orvanta::testing::readFile;
using orvanta::window::MainWindow;
using Answer = orvanta::document::Desktop::UnsavedChanges;
using Recovery = orvanta::document::Desktop::Recovery;
using ChangedFile = orvanta::document::Desktop::ChangedFile;
namespace document = orvanta::document;

// Long enough for a copy on a loaded machine, and a multiple of the copy's delay.
constexpr int kCopyWaitMs = 5000;

class RecoveryTest : public orvanta::testing::WindowTest {
protected:
    void SetUp() override
    {
        QDir(folder()).removeRecursively();
        for (const QString& path : document::RecentDesigns::list())
            document::RecentDesigns::remove(path);
    }
    static QString folder() { return document::recoveryFolder(); }
    // The files in the recovery folder.
    static QStringList files() { return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
    static void edit(MainWindow& w) { part<QPushButton>(w, "moreFramesButton").click(); }
    // Ctrl+S in the window, which takes the keys once it is the active one.
    static void save(MainWindow& w)
    {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier);
    }
    static Design copied(const QString& copy, QString* belongsTo = nullptr)
    {
        QString problem;
        const auto text = document::readDesignText(copy, problem);
        EXPECT_TRUE(text) << problem.toStdString();
        const document::RecoveryRead read = document::recoveryFromJson(text.value_or(QByteArray()));
        EXPECT_TRUE(read.read.design) << read.read.problem.toStdString();
        if (belongsTo)
            *belongsTo = read.path;
        return read.read.design.value_or(Design{});
    }
    QString saved(const char* name, const Design& d = Design{})
    {
        const QString path = outputPath(name);
        EXPECT_EQ(document::writeDesignFile(m_files, path, d), QString());
        return path;
    }
    // A copy as a window that ended left it: its design file with the key, and an unheld lock.
    static QString leftBehind(const char* name, const Design& design, const QString& belongsTo)
    {
        QDir().mkpath(folder());
        const QString copy = QDir(folder()).filePath(QLatin1StringView(name));
        document::Document ended(Design{});
        ended.restore({design, {}}, belongsTo);
        orvanta::testing::writeFile(copy, document::recoveryCopyText(ended));
        orvanta::testing::writeFile(copy + QStringLiteral(".lock"), QByteArrayView(""));
        return copy;
    }
    // Makes the file look as last written the given seconds ago.
    static void age(const QString& path, int seconds)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    }
    static Design wide()
    {
        Design d;
        d.frameCount = 700;
        d.color = orvanta::engine::ColorChoice::White;
        return d;
    }
};

TEST_F(RecoveryTest, CopyFollowsTheModifiedDesignUntilItIsSettled)
{
    auto& w = window();
    w.show();
    edit(w);
    EXPECT_TRUE(files().isEmpty()) << "written a moment after the change, not at once";
    ASSERT_TRUE(QTest::qWaitFor([&] { return files().size() == 2; }, kCopyWaitMs)) << "files().size()";
    const QString copy = w.recoveryCopy().copyPath();
    EXPECT_EQ(files(), QStringList({QFileInfo(copy).fileName(), QFileInfo(copy).fileName() + ".lock"}));
    QString belongsTo = QStringLiteral("?");
    EXPECT_EQ(copied(copy, &belongsTo), w.document().design());
    EXPECT_EQ(belongsTo, QString()) << "untitled";
    // Held while the window runs: no one else takes its lock.
    const int other = ::open(QFile::encodeName(copy + ".lock").constData(), O_RDWR);
    ASSERT_GE(other, 0);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);

    // Each change reaches it; a save removes it, a change after the save names the file.
    edit(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return copied(copy).frameCount == w.document().design().frameCount; }, kCopyWaitMs)) << "copied(copy).frameCount";
    ASSERT_TRUE(w.saveDesignFile(outputPath("fig.orvanta")));
    EXPECT_TRUE(files().isEmpty());
    edit(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return files().size() == 2; }, kCopyWaitMs)) << "files().size()";
    copied(w.recoveryCopy().copyPath(), &belongsTo);
    EXPECT_EQ(belongsTo, outputPath("fig.orvanta"));
    // Undone back to the file: nothing to recover.
    w.undo();
    EXPECT_TRUE(files().isEmpty());

    // How the window ends decides whether the copy stays, with the change just made.
    struct Case {
        const char* name;
        std::function<void(MainWindow&, FakeDesktop&)> end;
        bool kept;
        bool latest; // with the change made just before the end
    };
    const Case cases[] = {
        {"close, discard", [](MainWindow& f, FakeDesktop& d) { d.unsavedAnswer = Answer::Discard; f.close(); }, false, false},
        {"close, save",
         [this](MainWindow& f, FakeDesktop& d) {
             d.unsavedAnswer = Answer::Save;
             d.filePath = outputPath("closed.orvanta");
             f.close();
         },
         false, false},
        {"close asking nothing", [](MainWindow& f, FakeDesktop&) { f.closeWithoutQuestion(); }, true, true},
        {"termination request", [](MainWindow& f, FakeDesktop&) { f.terminate(); }, true, true},
        // Gone without a word: the copy holds what it held a moment before.
        {"crash", [](MainWindow&, FakeDesktop&) {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        FakeDesktop desktop;
        Design first;
        Design last;
        {
            auto f = std::make_unique<MainWindow>(desktop, m_files, settingsPath());
            f->show();
            edit(*f);
            ASSERT_TRUE(QTest::qWaitFor([&] { return files().size() == 2; }, kCopyWaitMs)) << "files().size()";
            first = f->document().design();
            edit(*f); // not yet in the copy when the window ends
            last = f->document().design();
            c.end(*f, desktop);
        }
        if (c.kept) {
            ASSERT_EQ(files().size(), 2);
            EXPECT_EQ(copied(QDir(folder()).filePath(files().at(0))), c.latest ? last : first);
        } else {
            EXPECT_TRUE(files().isEmpty());
        }
    }
    // A window closed unmodified leaves nothing.
    QDir(folder()).removeRecursively();
    FakeDesktop desktop;
    {
        MainWindow f(desktop, m_files, settingsPath());
        f.show();
        f.close();
    }
    EXPECT_TRUE(files().isEmpty());
}

TEST_F(RecoveryTest, StartOffersTheNewestCopyOfAWindowThatEnded)
{
    const QString fig = saved("fig.orvanta");
    // A running window's copy is never offered.
    FakeDesktop runningDesktop;
    auto running = std::make_unique<MainWindow>(runningDesktop, m_files, settingsPath());
    ASSERT_TRUE(running->openDesignFile(fig));
    edit(*running);
    edit(*running);
    const Design lost = running->document().design();
    ASSERT_TRUE(QTest::qWaitFor([&] { return files().size() == 2; }, kCopyWaitMs)) << "files().size()";
    {
        FakeDesktop desktop;
        MainWindow starting(desktop, m_files, settingsPath());
        EXPECT_FALSE(starting.offerRecovery());
        EXPECT_TRUE(desktop.recoveryQuestions.isEmpty());
    }
    // It ends without closing: the next start offers its design, modified and of its file.
    running.reset();
    ASSERT_EQ(files().size(), 2);
    {
        FakeDesktop desktop;
        desktop.recoveryAnswer = Recovery::Recover;
        MainWindow starting(desktop, m_files, settingsPath());
        starting.show();
        EXPECT_TRUE(starting.offerRecovery());
        EXPECT_EQ(desktop.recoveryQuestions, QStringList{"fig.orvanta"});
        EXPECT_EQ(starting.document().design(), lost);
        EXPECT_EQ(starting.document().path(), fig);
        EXPECT_TRUE(starting.document().isModified());
        EXPECT_TRUE(starting.isWindowModified());
        EXPECT_EQ(starting.windowTitle(), "fig.orvanta[*] \u2014 Orvanta");
        EXPECT_EQ(readFile(fig), bytesOf(document::designToJson(Design{}))) << "not saved";
        // Its own copy keeps it now; the one it came from is gone.
        ASSERT_EQ(files().size(), 2);
        EXPECT_EQ(QDir(folder()).filePath(files().at(0)), starting.recoveryCopy().copyPath());
        EXPECT_EQ(copied(starting.recoveryCopy().copyPath()), lost);
        // Nothing else is left to offer.
        FakeDesktop next;
        MainWindow another(next, m_files, settingsPath());
        EXPECT_FALSE(another.offerRecovery());
        EXPECT_TRUE(next.recoveryQuestions.isEmpty());
    }

    // The newest of several is offered; Discard removes it, and the next start offers the other.
    // A lock left without its copy goes.
    QDir(folder()).removeRecursively();
    QDir().mkpath(folder());
    orvanta::testing::writeFile(QDir(folder()).filePath("design-1-1.orvanta.lock"), QByteArrayView(""));
    const QString older = leftBehind("older.orvanta", wide(), QString());
    Design newer = wide();
    newer.frameCount = 900;
    const QString newest = leftBehind("newest.orvanta", newer, fig);
    age(older, 60);
    {
        FakeDesktop desktop;
        desktop.recoveryAnswer = Recovery::Discard;
        MainWindow starting(desktop, m_files, settingsPath());
        EXPECT_FALSE(starting.offerRecovery());
        EXPECT_EQ(desktop.recoveryQuestions, QStringList{"fig.orvanta"});
        EXPECT_FALSE(starting.document().isModified());
        EXPECT_FALSE(QFile::exists(newest));
        EXPECT_FALSE(QFile::exists(newest + ".lock"));
        EXPECT_TRUE(QFile::exists(older));
        EXPECT_EQ(files(), QStringList({"older.orvanta", "older.orvanta.lock"}));
    }
    {
        // Asked and left for later (a termination request cancels the question): it stays.
        FakeDesktop desktop;
        desktop.recoveryAnswer = Recovery::Later;
        MainWindow starting(desktop, m_files, settingsPath());
        EXPECT_FALSE(starting.offerRecovery());
        EXPECT_EQ(desktop.recoveryQuestions, QStringList{"Untitled"});
        EXPECT_TRUE(QFile::exists(older));
    }
    {
        FakeDesktop desktop;
        desktop.recoveryAnswer = Recovery::Recover;
        MainWindow starting(desktop, m_files, settingsPath());
        EXPECT_TRUE(starting.offerRecovery());
        EXPECT_EQ(starting.document().design(), wide());
        EXPECT_EQ(starting.document().path(), QString());
        EXPECT_EQ(starting.windowTitle(), "Untitled[*] \u2014 Orvanta");
        EXPECT_TRUE(starting.isWindowModified());
    }
}

TEST_F(RecoveryTest, CopyThatCannotBeReadIsSetAsideNeverOpened)
{
    const QString good = leftBehind("good.orvanta", wide(), QString());
    age(good, 60);
    // Cut short, and a design file without the key: neither is opened, both are kept aside.
    const QString cut = QDir(folder()).filePath("cut.orvanta");
    orvanta::testing::writeFile(cut, document::recoveryCopyText(window().document()).left(60));
    const QString plain = QDir(folder()).filePath("plain.orvanta");
    orvanta::testing::writeFile(plain, document::designToJson(wide()));
    age(plain, 30);

    FakeDesktop desktop;
    desktop.recoveryAnswer = Recovery::Recover;
    MainWindow starting(desktop, m_files, settingsPath());
    EXPECT_TRUE(starting.offerRecovery());
    ASSERT_EQ(desktop.fileFailures.size(), 2);
    EXPECT_TRUE(desktop.fileFailures[0].contains("cut.orvanta")) << desktop.fileFailures[0].toStdString();
    EXPECT_TRUE(desktop.fileFailures[0].contains("cut.orvanta.unreadable"));
    EXPECT_TRUE(desktop.fileFailures[1].contains("it is not a recovery copy")) << desktop.fileFailures[1].toStdString();
    EXPECT_TRUE(QFile::exists(cut + ".unreadable"));
    EXPECT_TRUE(QFile::exists(plain + ".unreadable"));
    EXPECT_EQ(readFile(plain + ".unreadable"), bytesOf(document::designToJson(wide())));
    // The good one is offered and taken back whole.
    EXPECT_EQ(desktop.recoveryQuestions, QStringList{"Untitled"});
    EXPECT_EQ(starting.document().design(), wide());
}

TEST_F(RecoveryTest, SaveOverAFileAnotherWindowSavedAsks)
{
    const QString fig = saved("fig.orvanta");
    FakeDesktop desktopA;
    FakeDesktop desktopB;
    MainWindow a(desktopA, m_files, settingsPath());
    MainWindow b(desktopB, m_files, settingsPath());
    ASSERT_TRUE(a.openDesignFile(fig));
    ASSERT_TRUE(b.openDesignFile(fig));
    a.show();
    b.show();
    edit(a);
    const Design ofA = a.document().design();
    save(a);
    EXPECT_TRUE(desktopA.changedFileQuestions.isEmpty()) << "its own file as it left it";
    // B sees the change on disk in its title, beside its modified mark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b.windowTitle() == "fig.orvanta[*] (changed on disk) \u2014 Orvanta"; }, 5000)) << "b.windowTitle()";
    EXPECT_EQ(a.windowTitle(), "fig.orvanta[*] \u2014 Orvanta");
    edit(b);
    edit(b);
    const Design ofB = b.document().design();

    // Cancel: nothing is written.
    save(b);
    EXPECT_EQ(desktopB.changedFileQuestions, QStringList{"fig.orvanta"});
    EXPECT_EQ(readFile(fig), bytesOf(document::designToJson(ofA)));
    EXPECT_TRUE(b.isWindowModified());
    // Save as: the dialog, and the file A saved stays.
    desktopB.changedFileAnswer = ChangedFile::SaveAs;
    desktopB.filePath = outputPath("b.orvanta");
    save(b);
    EXPECT_EQ(desktopB.changedFileQuestions.size(), 2);
    EXPECT_EQ(desktopB.fileDialogs, std::vector{document::Desktop::FileDialog::SaveDesign});
    EXPECT_EQ(readFile(fig), bytesOf(document::designToJson(ofA)));
    EXPECT_EQ(readFile(outputPath("b.orvanta")), bytesOf(document::designToJson(ofB)));
    EXPECT_EQ(b.windowTitle(), "b.orvanta[*] \u2014 Orvanta");

    // Overwrite: B's design replaces A's, and now A is the one whose file changed.
    ASSERT_TRUE(b.openDesignFile(fig));
    edit(b);
    const Design overwritten = b.document().design();
    edit(a);
    a.document().undo();
    ASSERT_TRUE(a.saveDesignFile(fig)); // A writes again after B read it
    desktopB.changedFileAnswer = ChangedFile::Overwrite;
    save(b);
    EXPECT_EQ(desktopB.changedFileQuestions.size(), 3);
    EXPECT_EQ(readFile(fig), bytesOf(document::designToJson(overwritten)));
    EXPECT_FALSE(b.isWindowModified());
    ASSERT_TRUE(QTest::qWaitFor([&] { return a.windowTitle() == "fig.orvanta[*] (changed on disk) \u2014 Orvanta"; }, 5000)) << "a.windowTitle()";
    EXPECT_EQ(b.windowTitle(), "fig.orvanta[*] \u2014 Orvanta");
    // Its own saves, one after another, never ask.
    edit(b);
    save(b);
    edit(b);
    save(b);
    EXPECT_EQ(desktopB.changedFileQuestions.size(), 3);
    EXPECT_EQ(readFile(fig), bytesOf(document::designToJson(b.document().design())));
}

TEST_F(RecoveryTest, RecentDesignWhoseNameIsNotUtf8OpensAfterARestart)
{
    // Latin-1 bytes, as an old archive has them: not UTF-8.
    const QByteArray name = QFile::encodeName(m_outDir.path()) + "/Entw\xfcrfe \xe9t\xe9.orvanta";
    const QString path = document::pathFromSystem(name);
    ASSERT_EQ(document::systemPath(path), name);
    {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray text = document::designToJson(wide());
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), ssize_t(text.size()));
        ::close(fd);
    }
    {
        FakeDesktop desktop;
        MainWindow first(desktop, m_files, settingsPath());
        ASSERT_TRUE(first.openDesignFile(path)) << desktop.fileFailures.join(u' ').toStdString();
        EXPECT_EQ(first.windowTitle(), QStringLiteral("Entw\ufffdrfe \ufffdt\ufffd.orvanta[*] \u2014 Orvanta"));
    }
    // The next start reads the list from the settings file: the name comes back as its bytes.
    // (Made older, the file is read again here, as a new process reads it.)
    const QString settings =
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("orvanta"), QStringLiteral("orvanta"))
            .fileName();
    ASSERT_TRUE(QFile::exists(settings));
    const orvanta::testing::Bytes stored = readFile(settings);
    const orvanta::testing::Bytes replacement = bytesOf("\xef\xbf\xbd");
    EXPECT_EQ(std::search(stored.begin(), stored.end(), replacement.begin(), replacement.end()), stored.end())
        << "no name is kept with U+FFFD for its bytes";
    age(settings, 10);
    ASSERT_EQ(document::RecentDesigns::list().size(), 1);
    EXPECT_EQ(document::systemPath(document::RecentDesigns::list().at(0)), name);
    FakeDesktop desktop;
    MainWindow next(desktop, m_files, settingsPath());
    QMenu& recent = part<QMenu>(next, "recentMenu");
    emit recent.aboutToShow();
    ASSERT_EQ(recent.actions().size(), 1);
    EXPECT_EQ(recent.actions().at(0)->text(), QStringLiteral("&1 Entw\ufffdrfe \ufffdt\ufffd.orvanta"));
    recent.actions().at(0)->trigger();
    EXPECT_TRUE(desktop.fileFailures.isEmpty()) << desktop.fileFailures.join(u' ').toStdString();
    EXPECT_EQ(next.document().design(), wide());
    EXPECT_EQ(document::systemPath(next.document().path()), name);
    EXPECT_EQ(document::RecentDesigns::list().size(), 1);
    // QTemporaryDir removes only the names it can spell.
    ::unlink(name.constData());
}

} // namespace
