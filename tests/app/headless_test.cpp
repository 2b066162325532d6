// The program without a window, as a script runs it: the real binary with no display at all.
// Its files are compared byte for byte with what the window (driven here on the offscreen
// platform) saves for the same design.

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "engine/design.h"
#include "envelope/presets.h"
#include "tests/support/files.h"
#include "tests/window/fake_platform.h"
#include "document/design_file.h"
#include "export/frame_rule.h"
#include "export/scan_report.h"
#include "window/main_window.h"

namespace {

using namespace orvanta;

// A design unlike the start-up one in every field.
constexpr char kDesign[] = R"({"format": "orvanta-design", "version": 1,
    "amplitude": [[2, 30], [300, 80], [492, 52]], "complexity": [[2, 101], [492, 52]],
    "factor1": -1.5, "factor2": 1.52, "pointStep": 9, "algorithm": "integer",
    "color": "mixed", "showPoints": true, "frames": 300})";

// The heaviest frames there are: the "Quellin" preset at point step 1, dots and mixed colours.
engine::Design heavyDesign(int frames)
{
    // A missing preset name raises no error: the loop then leaves the default design in place,
    // whose frames may be too light for a test that needs a long write.
    engine::Design d;
    for (const envelope::Preset& p : envelope::presets())
        if (p.name == "Quellin")
            d = envelope::applyPreset(engine::Design{}, p).design.design;
    // These settings come after the loop because applying a preset replaces the whole of d, and
    // would undo a point step, dots or colour set earlier.
    d.pointStep = 1;
    d.showPoints = true;
    d.color = engine::ColorChoice::Mixed;
    d.frameCount = frames;
    return d;
}

using orvanta::testing::Bytes;
using orvanta::testing::bytesOf;
using orvanta::testing::readFile;
using orvanta::testing::writeFile;

// The environment of a machine with no display: no X11, no Wayland, no platform chosen.
QProcessEnvironment noDisplay()
{
    // All other variables are passed on as the test has them. QT_QPA_PLATFORM has to go as well,
    // or the program would inherit the platform chosen for the test's own window.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QLatin1StringView(name));
    return environment;
}

// Output stays raw bytes because it can be a whole ILDA or PNG file, while standard error is text
// to compare and print.
struct Outcome {
    // An exit code is 0 to 255, so -1 cannot be mistaken for one, and a check for any expected
    // status fails on it.
    int status = -1; // -1: crashed or did not end
    QByteArray out;
    QString err;
};

// Tests that send a stream to a file or terminal must set that on the process before they call
// this, since QProcess applies it at the start. Running inside the folder lets arguments be bare
// names such as "out.ild", which then appear in the messages without a temporary path.
void start(QProcess& process, const QStringList& arguments, const QString& folder)
{
    process.setProcessEnvironment(noDisplay());
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(ORVANTA_PROGRAM), arguments);
}

// Blocks until the program ends. If it does not start within 10 seconds or end within 120, the
// result keeps status -1 and empty texts, so the caller's status check reports it.
Outcome run(const QStringList& arguments, const QString& folder)
{
    QProcess process;
    start(process, arguments, folder);
    Outcome r;
    if (!process.waitForStarted(10000))
        return r;
    if (!process.waitForFinished(120000)) {
        // The second wait collects the killed program before the QProcess object goes out of
        // scope.
        process.kill();
        process.waitForFinished();
        return r;
    }
    // After a crash the exit code means nothing, so it is read only after a normal exit.
    r.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = QString::fromLocal8Bit(process.readAllStandardError());
    return r;
}

// A window on the offscreen platform saving designs, the reference for the program's files.
class HeadlessTest : public orvanta::testing::WindowTest {
protected:
    // The test itself needs the full path; the program is started in the same folder and gets the
    // bare name.
    QString file(const char* name) const { return m_work.filePath(QLatin1StringView(name)); }

    // What the window's Save writes for the design file, in the format.
    Bytes windowSave(const QString& design, sequence::IldaFormat format)
    {
        // The checks here are EXPECT, not ASSERT, because a function that returns a value cannot
        // use ASSERT. After a failed step the method therefore goes on, and callers test the size
        // of what they get before comparing with it.
        auto& w = window();
        EXPECT_TRUE(w.openDesignFile(design)) << m_desktop.fileFailures.join(u' ').toStdString();
        const QString out = outputPath("window.ild");
        // Path and format go to the fake desktop before the click, because the click is what
        // starts the save.
        m_desktop.savePath = out;
        m_desktop.saveFormat = format;
        // The spy is connected before the click so that no signal can be missed.
        QSignalSpy saved(&w, &window::MainWindow::saveFinished);
        QTest::mouseClick(&control<QPushButton>("saveButton"), Qt::LeftButton);
        // QSignalSpy::wait() only sees a signal that arrives while it waits, so this relies on the
        // save finishing in the event loop after the click has returned.
        EXPECT_TRUE(saved.wait(120000));
        // An empty first argument means the save succeeded; otherwise the comparison prints the
        // text. Without a signal value(0) would give an empty string too, so the wait above is the
        // check that catches that.
        EXPECT_EQ(saved.value(0).value(0).toString(), QString());
        return readFile(out);
    }

    // What the window's "Save preview as PNG" writes once the design is open, after a playback to
    // its end when `played`.
    Bytes windowPreview(const QString& design, bool played)
    {
        auto& w = window();
        w.show();
        EXPECT_TRUE(w.openDesignFile(design));
        if (played) {
            // As with saving, the spy has to be in place before playback starts. The picture is
            // then taken after the last frame has been shown.
            QSignalSpy finished(&w, &window::MainWindow::playbackFinished);
            QTest::mouseClick(&control<QPushButton>("previewButton"), Qt::LeftButton);
            EXPECT_TRUE(finished.wait(60000));
        }
        // Each call writes to this same name, so the bytes are returned rather than the path: a
        // later call would replace the file.
        const QString out = outputPath("window.png");
        EXPECT_TRUE(w.savePreviewFile(out));
        return readFile(out);
    }

    // What "Save preview as PNG" writes with the laser view on, of the scanner named by its
    // entry in the Scanner menu, at the pace.
    Bytes windowLaserView(const QString& design, const char* scannerAction, const sequence::PlaybackPace& pace)
    {
        // Leaves the laser view switched on, so a test that also wants the plain preview takes
        // that first.
        auto& w = window();
        w.show();
        EXPECT_TRUE(w.openDesignFile(design));
        w.setPlaybackPace(pace);
        auto* toggle = w.findChild<QAction*>(QStringLiteral("laserView"));
        // Triggering flips the action. On a second call in the same test the view may already be
        // on, and another trigger would turn it off.
        if (!toggle->isChecked())
            toggle->trigger();
        // The name is the action's object name, not its menu text. An unknown name gives a null
        // pointer here, so a renamed action must be renamed in the tests too.
        w.findChild<QAction*>(QLatin1StringView(scannerAction))->trigger();
        const QString out = outputPath("window.png");
        EXPECT_TRUE(w.savePreviewFile(out));
        return readFile(out);
    }

    // Declared before m_work, which is built from its path: members are initialised in the order
    // of declaration. The folder and its files are deleted with the fixture, and as each test gets
    // its own fixture, each starts with an empty folder.
    QTemporaryDir m_workDir;
    QDir m_work{m_workDir.path()};
};

// For each row the window makes the reference first, then the program runs twice with the same
// options, once to a file and once to a pipe. Both results must equal the reference.
TEST_F(HeadlessTest, ExportIsTheWindowsSaveInBothFormats)
{
    writeFile(file("figure.orvanta"), kDesign);
    // The same design with the frame count that --frames 2000 gives it.
    QByteArray longer(kDesign);
    // The searched text must match kDesign to the space. If it does not, replace() changes nothing
    // and the design silently keeps 300 frames.
    longer.replace("\"frames\": 300", "\"frames\": 2000");
    writeFile(file("longer.orvanta"), longer);
    // The design named here is only the one the window saves; the program is given figure.orvanta
    // in each row.
    struct Case {
        const char* design;
        QStringList options;
        sequence::IldaFormat format;
    };
    // The first two rows show that format 0 is the default and that one thread gives the same
    // bytes as the default number. The third uses the joined spellings "--format=5" and "-j3" with
    // true colour.
    const Case cases[] = {
        {"figure.orvanta", {}, sequence::IldaFormat::Indexed},
        {"figure.orvanta", {"--format", "0", "--jobs", "1"}, sequence::IldaFormat::Indexed},
        {"figure.orvanta", {"--format=5", "-j3"}, sequence::IldaFormat::TrueColor},
        {"longer.orvanta", {"--frames", "2000", "--quiet"}, sequence::IldaFormat::Indexed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const Bytes reference = windowSave(file(c.design), c.format);
        // Two empty results would compare equal, so an empty reference stops the test here.
        ASSERT_GT(reference.size(), 0);
        // The --frames case is run on the 300-frame design: the option gives it 2000.
        const Outcome r = run(QStringList{"--export", "out.ild"} + c.options + QStringList{"figure.orvanta"},
                              m_work.path());
        EXPECT_EQ(r.status, 0) << r.err.toStdString();
        // Holds for the rows without --quiet too: standard error is a pipe here, and progress is
        // drawn only on a terminal.
        EXPECT_EQ(r.err, QString());
        // Compared inside EXPECT_TRUE, so a mismatch reports a plain false instead of printing two
        // large files.
        EXPECT_TRUE(readFile(file("out.ild")) == reference);
        // Standard output, when it is a pipe, takes the same bytes.
        const Outcome piped = run(QStringList{"--export", "-"} + c.options + QStringList{"figure.orvanta"},
                                  m_work.path());
        EXPECT_EQ(piped.status, 0) << piped.err.toStdString();
        EXPECT_TRUE(bytesOf(piped.out) == reference);
    }
    // Every design into a folder as NAME.ild.
    ASSERT_TRUE(m_work.mkdir(QStringLiteral("out")));
    // The folder has to exist already, as the program refuses a missing one. Names come from the
    // designs: figure.orvanta becomes out/figure.ild with 300 frames, longer.orvanta becomes
    // out/longer.ild with 2000.
    const Outcome r = run({"--output-dir", "out", "figure.orvanta", "longer.orvanta"}, m_work.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(file("out/figure.ild")) == windowSave(file("figure.orvanta"), sequence::IldaFormat::Indexed));
    EXPECT_TRUE(readFile(file("out/longer.ild")) == windowSave(file("longer.orvanta"), sequence::IldaFormat::Indexed));
}

// Three states of the preview are compared: just opened, played to the end, and restored from a
// saved redraw. The later two must also differ from the first, or a program that ignored the
// options or the saved state could still pass.
TEST_F(HeadlessTest, PreviewPictureIsTheWindows)
{
    writeFile(file("figure.orvanta"), kDesign);
    QByteArray shorter(kDesign);
    // This 20-frame copy is for the window, which plays the design as saved. The program gets the
    // 300-frame design with --frames 20 and must arrive at the same picture.
    shorter.replace("\"frames\": 300", "\"frames\": 20");
    writeFile(file("short.orvanta"), shorter);

    // Opened: the frame at the envelopes' first column.
    const Outcome opened = run({"--preview-png", "opened.png", "figure.orvanta"}, m_work.path());
    EXPECT_EQ(opened.status, 0) << opened.err.toStdString();
    const Bytes reference = windowPreview(file("figure.orvanta"), false);
    ASSERT_GT(reference.size(), 0);
    EXPECT_TRUE(readFile(file("opened.png")) == reference);
    const Outcome piped = run({"--preview-png", "-", "figure.orvanta"}, m_work.path());
    EXPECT_EQ(piped.status, 0) << piped.err.toStdString();
    EXPECT_TRUE(bytesOf(piped.out) == reference);

    // A playback to its end shows the last frame; --frames changes which one that is.
    const Outcome last = run({"--preview-png", "last.png", "--frames", "20", "--frame", "20", "figure.orvanta"},
                             m_work.path());
    EXPECT_EQ(last.status, 0) << last.err.toStdString();
    // Frame 20 is the last only because --frames made the sequence 20 long; of the original 300 it
    // would be an early one. Equality with the window's playback shows that --frames is applied
    // before --frame picks.
    const Bytes played = windowPreview(file("short.orvanta"), true);
    ASSERT_GT(played.size(), 0);
    EXPECT_NE(played, reference);
    EXPECT_TRUE(readFile(file("last.png")) == played);

    // A design saved while the preview showed a redraw from both panels' last presses opens on
    // that redraw.
    QByteArray redrawn(kDesign);
    // The three extra keys go in beside the unchanged frame count, so the difference in the
    // picture can only come from them.
    redrawn.replace("\"frames\": 300", "\"frames\": 300, \"previewColumn\": 300, \"lastPress\": [90, 12], \"previewRedrawn\": true");
    writeFile(file("redrawn.orvanta"), redrawn);
    const Outcome shown = run({"--preview-png", "redrawn.png", "redrawn.orvanta"}, m_work.path());
    EXPECT_EQ(shown.status, 0) << shown.err.toStdString();
    const Bytes redraw = windowPreview(file("redrawn.orvanta"), false);
    ASSERT_GT(redraw.size(), 0);
    EXPECT_NE(redraw, reference);
    EXPECT_TRUE(readFile(file("redrawn.png")) == redraw);
}

// Each line is checked twice. Its text must equal what scanReportLine gives for figures computed
// here, and its parsed JSON must hold those figures under the right keys, which catches an error
// in scanReportLine itself, since both sides of the first check use it.
TEST_F(HeadlessTest, ScanReportIsTheScannersFiguresOfEveryFrameInOrder)
{
    QByteArray shorter(kDesign);
    shorter.replace("\"frames\": 300", "\"frames\": 30");
    writeFile(file("short.orvanta"), shorter);
    // The result is dereferenced unchecked, which relies on 30 being an allowed frame count: 10 to
    // 90 in tens.
    const engine::Design design = *document::designFromJson(shorter).design;
    const envelope::SampledDesign sampled = envelope::sampled(design);
    struct Case {
        QStringList options;
        sequence::Scanner scanner;
        int rate;
    };
    // No options must mean the 30K scanner at 30000 points per second. Names are taken in any
    // case, as "12k" shows, and a custom scanner needs both frequency and damping. The job counts
    // 3 and 1 must not affect the order of the lines.
    const Case cases[] = {
        {{}, sequence::scanner30K(), 30000},
        {{"--scanner", "12k", "--rate", "12000", "--jobs", "3"}, sequence::scanner12K(), 12000},
        {{"--scanner-hz", "1500.5", "--damping=0.45", "--rate", "20000", "-j1"}, *sequence::customScanner(1500.5, 0.45), 20000},
        {{"--scanner", "Ideal"}, sequence::idealScanner(), 30000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.join(u' ').toStdString());
        const Outcome r = run(QStringList{"--scan-report"} + c.options + QStringList{"short.orvanta"}, m_work.path());
        // Stops the test on a failure, as there would be no lines to parse below.
        ASSERT_EQ(r.status, 0) << r.err.toStdString();
        EXPECT_EQ(r.err, QString());
        ASSERT_TRUE(r.out.endsWith('\n'));
        // The last newline is cut off first; split() would otherwise return a 31st, empty element
        // after the 30 lines.
        const QList<QByteArray> lines = r.out.chopped(1).split('\n');
        ASSERT_EQ(lines.size(), 30);
        const sequence::ScanModel model(c.scanner, c.rate);
        // Frames count from 1 and lines from 0: frame 1 is lines[0] and frame 30 is lines[29].
        // Checking the number in each line against i therefore proves the order as well.
        for (int i = 1; i <= 30; ++i) {
            const QByteArray& line = lines[i - 1];
            QJsonParseError error;
            const QJsonObject object = QJsonDocument::fromJson(line, &error).object();
            ASSERT_EQ(error.error, QJsonParseError::NoError) << line.constData();
            const sequence::ScanFigures figures = sequence::scanFigures(*sequence::frameAt(sampled, i), model);
            EXPECT_EQ(line.toStdString(), sequence::scanReportLine(i, figures, model));
            EXPECT_EQ(object.value("frame").toInt(), i);
            EXPECT_EQ(object.value("points").toInt(), figures.points);
            EXPECT_EQ(object.value("rate").toInt(), c.rate);
            // The doubles are compared exactly, without a tolerance, so the report must print
            // enough digits for a value to survive being written and read back.
            EXPECT_EQ(object.value("maxDeviation").toDouble(), figures.maxDeviation);
            EXPECT_EQ(object.value("maxLitDeviation").toDouble(), figures.maxLitDeviation);
            EXPECT_EQ(object.value("meanLitDeviation").toDouble(), figures.meanLitDeviation);
            if (c.scanner.ideal) {
                // A key that is absent would be undefined, not null, so this also requires the key
                // to be there.
                EXPECT_TRUE(object.value("naturalHz").isNull());
                EXPECT_EQ(figures.maxDeviation, 0);
            } else {
                EXPECT_EQ(object.value("naturalHz").toDouble(), c.scanner.naturalHz);
                EXPECT_EQ(object.value("damping").toDouble(), c.scanner.damping);
                // Guards against a model that reports no deviation at all, which would still agree
                // with itself in the checks above.
                EXPECT_GT(figures.maxLitDeviation, 0);
            }
        }
    }
    // --frames gives the design its frame count, as for an export.
    const Outcome longer = run({"--scan-report", "--frames", "100", "short.orvanta"}, m_work.path());
    EXPECT_EQ(longer.status, 0) << longer.err.toStdString();
    // One newline for each frame: 100 from the option, not the 30 stored in the design.
    EXPECT_EQ(longer.out.count('\n'), 100);
}

TEST_F(HeadlessTest, LaserViewPictureIsTheWindowsPreviewWithTheLaserViewOn)
{
    writeFile(file("figure.orvanta"), kDesign);
    // Taken before the laser view is first switched on, because windowLaserView does not switch it
    // off again.
    const Bytes plain = windowPreview(file("figure.orvanta"), false);
    // The window plays as fast as possible in the tests: its laser view is at 30 kpps.
    const Bytes laser = windowLaserView(file("figure.orvanta"), "laserView30K", {0, false});
    ASSERT_GT(laser.size(), 0);
    // If the view had not come on, the window's picture would be the plain preview, and the
    // comparison with the program would prove little.
    EXPECT_NE(laser, plain);
    const Outcome r = run({"--preview-png", "out.png", "--laser-view", "figure.orvanta"}, m_work.path());
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(readFile(file("out.png")) == laser);

    const Bytes slower = windowLaserView(file("figure.orvanta"), "laserView12K", {12000, false});
    // Scanner and rate are both changed for this picture, and the program is given both options to
    // match it.
    EXPECT_NE(slower, laser);
    const Outcome named = run({"--preview-png", "-", "--laser-view", "--scanner", "12K", "--rate", "12000", "figure.orvanta"},
                              m_work.path());
    EXPECT_EQ(named.status, 0) << named.err.toStdString();
    EXPECT_TRUE(bytesOf(named.out) == slower);
    // The ideal scanner's laser view is the preview.
    const Outcome ideal = run({"--preview-png", "ideal.png", "--laser-view", "--scanner", "ideal", "figure.orvanta"},
                              m_work.path());
    EXPECT_EQ(ideal.status, 0) << ideal.err.toStdString();
    // An ideal scanner has no deviation, as the scan report test also finds, so the drawn picture
    // must come out identical to the plain one.
    EXPECT_TRUE(readFile(file("ideal.png")) == plain);
}

// Every refusal and failure: its exit status, its one line on standard error, and the files it
// leaves (a design that cannot be read never gives a file).
TEST_F(HeadlessTest, StatusesAndMessages)
{
    writeFile(file("figure.orvanta"), kDesign);
    QByteArray unreachable(kDesign);
    // 150 is a well-formed number but not an allowed count: from 100 upwards only whole hundreds
    // are taken. The file can be parsed and fails later, when its values are checked.
    unreachable.replace("\"frames\": 300", "\"frames\": 150");
    writeFile(file("bad.orvanta"), unreachable);
    // Forty characters end just before the version's number, so the text is not complete JSON.
    // This gives the "damaged" message, unlike the frame count above.
    writeFile(file("broken.orvanta"), QByteArray(kDesign).left(40));
    ASSERT_TRUE(m_work.mkpath(QStringLiteral("out")));
    // Two folders with a design of the same name: a/x.orvanta and b/x.orvanta would both become
    // out/x.ild, which one of the rows expects to be refused.
    ASSERT_TRUE(m_work.mkpath(QStringLiteral("a")));
    ASSERT_TRUE(m_work.mkpath(QStringLiteral("b")));
    writeFile(file("a/x.orvanta"), kDesign);
    writeFile(file("b/x.orvanta"), kDesign);

    // A message that ends in a newline is matched from the start of standard error, one without it
    // anywhere in the text. A new row has to end its message accordingly.
    struct Case {
        QStringList arguments;
        int status;
        const char* message; // what standard error holds, in full for status 1
        QStringList written; // the files there are afterwards, of out.ild, out.png, out/*.ild
    };
    // Limits are tried just outside: rate 999 and 100001 for 1000 to 100000, frame 301 of 300, and
    // 32100 frames, the next hundred after 32000. Frame 300 is accepted. The rows with --frame and
    // no design show that the complaint about --frame comes before "no design given".
    const Case cases[] = {
        {{"--export", "out.ild", "missing.orvanta"},
         1,
         "orvanta: missing.orvanta: the design cannot be read: No such file or directory\n",
         {}},
        {{"--export", "out.ild", "bad.orvanta"},
         1,
         "orvanta: bad.orvanta: the design is not valid: the frame count 150 cannot be set with \"+\" and "
         "\"--\" (10 to 90 in tens, 100 to 32000 in hundreds)\n",
         {}},
        {{"--export", "out.ild", "broken.orvanta"}, 1, "orvanta: broken.orvanta: the design is not valid: it is damaged", {}},
        {{"--preview-png", "out.png", "bad.orvanta"}, 1, "orvanta: bad.orvanta: the design is not valid: ", {}},
        // The other designs are still written; the status tells that one failed.
        {{"--output-dir", "out", "bad.orvanta", "figure.orvanta", "missing.orvanta"},
         1,
         "orvanta: bad.orvanta: the design is not valid: the frame count 150",
         {"out/figure.ild"}},
        {{"--preview-png", "out.png", "--frame", "301", "figure.orvanta"},
         1,
         "orvanta: figure.orvanta: --frame 301 is beyond the sequence's 300 frames\n",
         {}},
        {{"--output-dir", "nowhere", "figure.orvanta"}, 1, "orvanta: nowhere: no such folder\n", {}},
        {{"--export", "nowhere/out.ild", "figure.orvanta"}, 1, "orvanta: nowhere/out.ild: cannot be written: ", {}},
        {{"--export", "out.ild", "--quiet", "figure.orvanta"}, 0, "", {"out.ild"}},
        {{"--preview-png", "out.png", "--frame", "300", "figure.orvanta"}, 0, "", {"out.png"}},
        // Usage errors: status 2, before anything is read or written.
        {{"--export", "out.ild"}, 2, "orvanta: no design given\n", {}},
        {{"--export"}, 2, "orvanta: Missing value after '--export'.\n", {}},
        {{"--export", "out.ild", "figure.orvanta", "figure.orvanta"}, 2, "--export writes one design; several go", {}},
        {{"--export", "out.ild", "--preview-png", "out.png", "figure.orvanta"}, 2, "do not go together", {}},
        {{"--export", "out.ild", "--format", "3", "figure.orvanta"}, 2, "--format 3: the format is 0 or 5", {}},
        {{"--export", "out.ild", "--frames", "150", "figure.orvanta"}, 2, "--frames 150: the frame count is", {}},
        {{"--export", "out.ild", "--frames", "32100", "figure.orvanta"}, 2, "--frames 32100:", {}},
        {{"--export", "out.ild", "--frames", "ten", "figure.orvanta"}, 2, "--frames ten:", {}},
        {{"--export", "out.ild", "--jobs", "0", "figure.orvanta"}, 2, "--jobs 0: the number of threads is 1 to", {}},
        // --frame is refused with one text, whatever goes with it.
        {{"--export", "out.ild", "--frame", "2", "figure.orvanta"}, 2, "orvanta: --frame goes only with --preview-png\n", {}},
        {{"--output-dir", "out", "--frame", "2", "figure.orvanta"}, 2, "orvanta: --frame goes only with --preview-png\n", {}},
        {{"--frame", "2", "figure.orvanta"}, 2, "orvanta: --frame goes only with --preview-png\n", {}},
        {{"--frame", "2", "--quiet", "figure.orvanta"}, 2, "orvanta: --frame goes only with --preview-png\n", {}},
        {{"--export", "out.ild", "--frame", "2"}, 2, "orvanta: --frame goes only with --preview-png\n", {}},
        {{"--laser", "laser.local", "--frame", "2"}, 2, "orvanta: --frame goes only with --preview-png\n", {}},
        {{"--preview-png", "out.png", "--jobs", "2", "figure.orvanta"}, 2, "--jobs goes only with --export", {}},

        {{"--preview-png", "out.png", "--frame", "0", "figure.orvanta"}, 2, "--frame 0:", {}},
        {{"--output-dir", "out", "a/x.orvanta", "b/x.orvanta"}, 2, "two designs would be written to out/x.ild", {}},
        {{"--quiet", "figure.orvanta"}, 2, "--quiet goes only with --export, --output-dir or --preview-png", {}},
        {{"--loud"}, 2, "orvanta: Unknown option 'loud'.\n", {}},
        // The scanner model's options.
        {{"--scan-report", "--scanner", "20K", "figure.orvanta"}, 2, "orvanta: --scanner 20K: the scanner is 12K, 30K or Ideal\n", {}},
        {{"--scan-report", "--scanner-hz", "0", "--damping", "0.7", "figure.orvanta"}, 2,
         "orvanta: --scanner-hz 0: the frequency is a positive number of Hz\n", {}},
        {{"--scan-report", "--scanner-hz", "fast", "--damping", "0.7", "figure.orvanta"}, 2, "--scanner-hz fast: the frequency", {}},
        {{"--scan-report", "--scanner-hz", "inf", "--damping", "0.7", "figure.orvanta"}, 2, "--scanner-hz inf: the frequency", {}},
        {{"--scan-report", "--scanner-hz", "2400", "--damping", "-0.7", "figure.orvanta"}, 2,
         "orvanta: --damping -0.7: the damping is a positive number\n", {}},
        {{"--scan-report", "--scanner-hz", "2400", "figure.orvanta"}, 2, "orvanta: --scanner-hz goes only with --damping\n", {}},
        {{"--scan-report", "--damping", "0.7", "figure.orvanta"}, 2, "orvanta: --damping goes only with --scanner-hz\n", {}},
        {{"--scan-report", "--scanner", "12K", "--scanner-hz", "2400", "--damping", "0.7", "figure.orvanta"}, 2,
         "orvanta: --scanner and --scanner-hz do not go together\n", {}},
        {{"--scan-report", "--rate", "999", "figure.orvanta"}, 2,
         "orvanta: --rate 999: the rate is 1000 to 100000 points per second\n", {}},
        {{"--scan-report", "--rate", "100001", "figure.orvanta"}, 2, "--rate 100001: the rate is", {}},
        {{"--preview-png", "out.png", "--laser-view", "--rate", "30k", "figure.orvanta"}, 2, "--rate 30k: the rate is", {}},
        {{"--export", "out.ild", "--scanner", "12K", "figure.orvanta"}, 2,
         "orvanta: --scanner goes only with --scan-report or --laser-view\n", {}},
        {{"--preview-png", "out.png", "--rate", "12000", "figure.orvanta"}, 2,
         "orvanta: --rate goes only with --scan-report or --laser-view\n", {}},
        {{"--damping", "0.7", "figure.orvanta"}, 2, "orvanta: --damping goes only with --scan-report or --laser-view\n", {}},
        {{"--export", "out.ild", "--laser-view", "figure.orvanta"}, 2, "orvanta: --laser-view goes only with --preview-png\n", {}},
        {{"--scan-report", "--laser-view", "figure.orvanta"}, 2, "--laser-view goes only with --preview-png", {}},
        {{"--scan-report", "--export", "out.ild", "figure.orvanta"}, 2, "do not go together", {}},
        {{"--scan-report"}, 2, "orvanta: no design given\n", {}},
        {{"--scan-report", "figure.orvanta", "figure.orvanta"}, 2, "orvanta: --scan-report reads one design\n", {}},
        {{"--scan-report", "--format", "5", "figure.orvanta"}, 2, "--format goes only with --export or --output-dir", {}},
        {{"--scan-report", "--frame", "2", "figure.orvanta"}, 2, "--frame goes only with --preview-png", {}},
        {{"--scan-report", "missing.orvanta"}, 1,
         "orvanta: missing.orvanta: the design cannot be read: No such file or directory\n", {}},
    };
    // out/bad.ild and out/missing.ild are listed so that the --output-dir row also proves that a
    // design which fails leaves no file. A file that a new row may write must be added here, or it
    // is neither checked nor removed.
    const QStringList outputs{"out.ild", "out.png", "out/figure.ild", "out/bad.ild", "out/missing.ild"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Outcome r = run(c.arguments, m_work.path());
        EXPECT_EQ(r.status, c.status);
        // With status 1 the message is the whole of standard error. With status 2 the hint about
        // --help follows it, so only the beginning can be compared.
        if (c.status == 1 && QByteArray(c.message).endsWith('\n')) {
            EXPECT_EQ(r.err, QString::fromUtf8(c.message));
        } else if (QByteArray(c.message).endsWith('\n')) {
            EXPECT_TRUE(r.err.startsWith(QString::fromUtf8(c.message))) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        }
        if (c.status == 2) {
            EXPECT_TRUE(r.err.endsWith(QStringLiteral("\nTry 'orvanta --help' for more information.\n"))) << r.err.toStdString();
            // One newline ends the message and one ends the hint, so the message itself must stay
            // on a single line.
            EXPECT_EQ(r.err.count(u'\n'), 2) << r.err.toStdString();
        }
        EXPECT_TRUE(r.out.isEmpty());
        for (const QString& output : outputs) {
            // Checks both ways: a listed file must exist and an unlisted one must not. Removing it
            // afterwards keeps one row's output from being counted as the next row's.
            EXPECT_EQ(QFile::exists(file(output.toLatin1().constData())), c.written.contains(output)) << output.toStdString();
            QFile::remove(file(output.toLatin1().constData()));
        }
        // No temporary file is left behind either.
        EXPECT_EQ(QDir(m_work.filePath(QStringLiteral("out"))).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Help and version print without a display.
    const Outcome help = run({"--help"}, m_work.path());
    EXPECT_EQ(help.status, 0);
    // "--frame " and "--scanner " end in a space because the bare names would also be found inside
    // "--frames" and "--scanner-hz".
    for (const char* option : {"--export", "--output-dir", "--format", "--frames", "--jobs", "--quiet", "--preview-png",
                               "--frame ", "--help", "--version", "--scan-report", "--laser-view",
                               "--scanner ", "--scanner-hz", "--damping", "--rate"})
        EXPECT_TRUE(help.out.contains(option)) << option;
    // The toolkit's own options are the window's: the command line passes over them.
    for (const QStringList& arguments : {QStringList{"--version"}, QStringList{"-style", "Fusion", "-reverse", "--version"},
                                         QStringList{"--platform=offscreen", "-v"}}) {
        // The value after -style must be skipped with its option; otherwise "Fusion" would be
        // taken for a design file.
        const Outcome version = run(arguments, m_work.path());
        EXPECT_EQ(version.status, 0);
        EXPECT_TRUE(version.out.startsWith(QByteArray("orvanta " ORVANTA_VERSION "\nCopyright ")));
    }
}

// A terminal: progress goes to it as one line redrawn in place, and no file is written to it.
TEST_F(HeadlessTest, TerminalTakesProgressButNoFile)
{
    writeFile(file("figure.orvanta"), kDesign);
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0)
        GTEST_SKIP() << "no pseudo-terminal here";
    // Both calls are needed before the other end of the terminal can be opened by its name.
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    // ptsname() returns a buffer that a later call may overwrite, so the name is copied at once.
    const QString terminal = QString::fromLocal8Bit(::ptsname(master));
    // Call it after the program has ended. The master end is made non-blocking, so the loop stops
    // when nothing is left to read instead of waiting for more; a read error stops it as well.
    const auto drain = [master] {
        QByteArray seen;
        char buffer[4096];
        ::fcntl(master, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;)
            seen.append(buffer, n);
        return seen;
    };

    // The design is valid and readable, so the only reason for status 1 is that standard output is
    // a terminal.
    QProcess toTerminal;
    toTerminal.setStandardOutputFile(terminal);
    start(toTerminal, {"--export", "-", "figure.orvanta"}, m_work.path());
    ASSERT_TRUE(toTerminal.waitForFinished(60000));
    EXPECT_EQ(toTerminal.exitCode(), 1);
    EXPECT_TRUE(QString::fromLocal8Bit(toTerminal.readAllStandardError()).startsWith("orvanta: standard output: it is a terminal"));
    // Throws away whatever has reached the terminal, so that the checks below see only their own
    // run.
    drain();

    for (const bool quiet : {false, true}) {
        QProcess progress;
        // Only standard error is the terminal now, and the export goes to a named file: this is
        // the case in which progress is drawn.
        progress.setStandardErrorFile(terminal);
        QStringList arguments{"--export", "out.ild", "figure.orvanta"};
        if (quiet)
            arguments.prepend("-q");
        start(progress, arguments, m_work.path());
        ASSERT_TRUE(progress.waitForFinished(60000));
        EXPECT_EQ(progress.exitCode(), 0);
        const QByteArray seen = drain();
        if (quiet) {
            EXPECT_TRUE(seen.isEmpty()) << seen.toStdString();
        } else {
            EXPECT_TRUE(seen.startsWith("\rfigure.orvanta:   0% (0 of 300 frames)")) << seen.toStdString();
            // Each redraw starts with a carriage return, and "\x1b[K" clears what remains of an
            // older, longer line. The "\r\n" at the end is the terminal's own rendering of a
            // single newline, the only one in the whole output.
            EXPECT_TRUE(seen.endsWith("\rfigure.orvanta: 100% (300 of 300 frames)\x1b[K\r\n")) << seen.toStdString();
            EXPECT_EQ(seen.count('\n'), 1);
        }
    }
    ::close(master);
}

// Every signal that ends an export, during the write: the status 128 + the signal, the older file
// as it was (or none) and nothing else left behind. A kill -9 cannot be handled: it leaves nothing
// either where the file is written as an unnamed temporary.
TEST_F(HeadlessTest, EndingSignalsLeaveNoPartialFile)
{
    // The largest frame count with the heaviest frames makes the write last long enough for the
    // signal to arrive in the middle of it.
    writeFile(file("heavy.orvanta"), document::designToJson(heavyDesign(engine::limits::kMaxFrames)));
    // The links in /proc show resolved paths. If the temporary folder is reached through a
    // symbolic link, its unresolved path would never match them.
    const QString folder = QFileInfo(m_work.path()).canonicalFilePath();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGALRM, SIGKILL}) {
        for (const bool older : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "signal " << signal << (older ? ", older file" : ", no file"));
            // Clears what the turn before left, so the turn without an older file really starts
            // without one.
            QFile::remove(file("out.ild"));
            if (older)
                writeFile(file("out.ild"), "older");
            QProcess process;
            start(process, {"--export", "out.ild", "heavy.orvanta"}, m_work.path());
            ASSERT_TRUE(process.waitForStarted(10000));
            // Ended once the new file is being written in the folder: an unnamed file open there,
            // or a named one beside the older file where the file system has no unnamed ones.
            bool named = false;
            // Looks for the named temporary first and records in `named` that it was found, since
            // the SIGKILL checks depend on it. Otherwise it goes through the program's open
            // descriptors.
            const auto writing = [&] {
                if (!m_work.entryList({".out.ild.*"}, QDir::Files | QDir::Hidden).isEmpty())
                    return named = true;
                const QDir fds(QStringLiteral("/proc/%1/fd").arg(process.processId()));
                // System is part of the filter because the link of a deleted file points to
                // nothing, and QDir lists such links only with that flag.
                for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
                    const QString open = fd.symLinkTarget();
                    // Linux adds " (deleted)" to the link of an open file that has no name. The
                    // folder is tested too, so that a nameless file the program holds elsewhere
                    // does not count.
                    if (open.startsWith(folder + u'/') && open.endsWith(QStringLiteral(" (deleted)")))
                        return true;
                }
                return false;
            };
            QElapsedTimer waited;
            waited.start();
            // The short wait serves as a 5 ms pause between looks and also lets QProcess notice if
            // the program has ended.
            while (!writing() && waited.elapsed() < 30000)
                process.waitForFinished(5);
            // An export that is already over would prove nothing. Besides, processId() is then 0,
            // and kill() with 0 signals the whole process group of the test.
            ASSERT_EQ(process.state(), QProcess::Running);
            ::kill(pid_t(process.processId()), signal);
            ASSERT_TRUE(process.waitForFinished(30000));
            // Kept in name order, as entryList() returns it, because the two lists are compared
            // whole.
            QStringList left{"heavy.orvanta"};
            if (older)
                left << "out.ild";
            if (signal == SIGKILL) {
                EXPECT_EQ(process.exitStatus(), QProcess::CrashExit);
                if (named) {
                    // The handlers had no chance to remove the named file, so the check of the
                    // folder is skipped for this signal only.
                    std::fprintf(stderr, "The folder takes no unnamed files: a kill -9 leaves the named one.\n");
                    continue;
                }
            } else {
                // The program must catch the signal, clean up and exit by itself, not die of it.
                // The code follows the shell's convention: 130 for SIGINT (2), 143 for SIGTERM
                // (15).
                EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
                EXPECT_EQ(process.exitCode(), 128 + signal);
                EXPECT_EQ(process.readAllStandardError(), QByteArray());
            }
            if (older) {
                // The older content must survive whole, so the new file may take the name only
                // once it is complete.
                EXPECT_EQ(readFile(file("out.ild")), bytesOf("older"));
            }
            // Hidden files are listed as well, since a named temporary begins with a dot.
            EXPECT_EQ(m_work.entryList(QDir::Files | QDir::Hidden), left);
        }
    }
}

// An output that is one of the designs, by any name, is refused before anything is written; one
// that is not there yet is written.
TEST_F(HeadlessTest, InputIsNeverTheOutput)
{
    writeFile(file("figure.orvanta"), kDesign);
    // The target is relative and so is resolved from the link's own folder.
    ASSERT_EQ(::symlink("figure.orvanta", file("link.orvanta").toLocal8Bit().constData()), 0);
    // A hard link shares nothing with the design in its path, even once links are resolved. Only
    // the identity of the file itself tells that they are the same.
    ASSERT_EQ(::link(file("figure.orvanta").toLocal8Bit().constData(), file("hard.ild").toLocal8Bit().constData()), 0);
    ASSERT_TRUE(m_work.mkdir(QStringLiteral("out")));
    writeFile(file("out/figure.ild"), kDesign); // a design file named as an output
    // The message names the output first and then the design, each as it was typed: exporting
    // figure.orvanta to link.orvanta gives "link.orvanta: it is the design figure.orvanta itself".
    const QString itself = QStringLiteral("it is the design %1 itself; a design is never written over\n");
    struct Case {
        QStringList arguments;
        QString message;
    };
    const Case cases[] = {
        {{"--export", "figure.orvanta", "figure.orvanta"}, "orvanta: figure.orvanta: " + itself.arg("figure.orvanta")},
        {{"--export", "link.orvanta", "figure.orvanta"}, "orvanta: link.orvanta: " + itself.arg("figure.orvanta")},
        {{"--export", "hard.ild", "figure.orvanta"}, "orvanta: hard.ild: " + itself.arg("figure.orvanta")},
        {{"--export", "figure.orvanta", "link.orvanta"}, "orvanta: figure.orvanta: " + itself.arg("link.orvanta")},
        {{"--preview-png", "figure.orvanta", "figure.orvanta"}, "orvanta: figure.orvanta: " + itself.arg("figure.orvanta")},
        {{"--preview-png", "link.orvanta", "figure.orvanta"}, "orvanta: link.orvanta: " + itself.arg("figure.orvanta")},
        // figure.orvanta would be written as out/figure.ild, the second design.
        {{"--output-dir", "out", "figure.orvanta", "out/figure.ild"},
         "orvanta: out/figure.ild: " + itself.arg("out/figure.ild")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const Outcome r = run(c.arguments, m_work.path());
        // This is status 1, not 2: the command line is well formed, and only the files on disk
        // show the conflict.
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.message);
        // Both designs are read again after each row, as a refusal that came after opening the
        // output could already have emptied one.
        EXPECT_EQ(readFile(file("figure.orvanta")), bytesOf(kDesign));
        EXPECT_EQ(readFile(file("out/figure.ild")), bytesOf(kDesign));
        // The list includes hidden files, so a temporary file left by a refused run would show up
        // here.
        EXPECT_EQ(m_work.entryList(QDir::Files | QDir::Hidden),
                  QStringList({"figure.orvanta", "hard.ild", "link.orvanta"}));
    }
    // Standard output appended to the design is the design too.
    QProcess appended;
    // Append mode matters: opening with truncation would empty the design before the program could
    // read it. Here the program has no output name to compare, only the open descriptor.
    appended.setStandardOutputFile(file("figure.orvanta"), QIODevice::Append);
    start(appended, {"--export", "-", "figure.orvanta"}, m_work.path());
    ASSERT_TRUE(appended.waitForFinished(60000));
    EXPECT_EQ(appended.exitCode(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(appended.readAllStandardError()), "orvanta: standard output: " + itself.arg("figure.orvanta"));
    EXPECT_EQ(readFile(file("figure.orvanta")), bytesOf(kDesign));
    // A link to a file not there yet is written through.
    ASSERT_EQ(::symlink("new.ild", file("dangling.ild").toLocal8Bit().constData()), 0);
    EXPECT_EQ(run({"--export", "dangling.ild", "figure.orvanta"}, m_work.path()).status, 0);
    // The data is read under the target's name, which shows that new.ild was created instead of
    // the link being replaced by a file.
    EXPECT_GT(readFile(file("new.ild")).size(), 0u);
}

// The program started with some of its standard streams closed, as a daemon or a careless script
// starts it: nothing it opens takes their place, and "-" on a closed standard output is refused.
TEST_F(HeadlessTest, ClosedStandardStreams)
{
    writeFile(file("figure.orvanta"), kDesign);
    // Made with all streams open, so the runs below can be compared with a normal export.
    ASSERT_EQ(run({"--export", "reference.ild", "figure.orvanta"}, m_work.path()).status, 0);
    const Bytes reference = readFile(file("reference.ild"));
    const QByteArray program = QByteArrayLiteral(ORVANTA_PROGRAM);
    // Runs the program in the work folder with the descriptors closed; standard error, unless
    // closed, goes to a pipe. The status, and what standard error said.
    const auto runClosed = [&](std::initializer_list<int> closed, QStringList arguments) {
        // posix_spawn is used directly because its file actions can leave a descriptor closed in
        // the program. The pipe's read end is err[0], its write end err[1].
        int err[2];
        EXPECT_EQ(::pipe(err), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        bool errorClosed = false;
        // The child carries out the actions in the order they are added: first the closing, then
        // standard error onto the pipe, then the pipe's own two numbers.
        for (const int fd : closed) {
            posix_spawn_file_actions_addclose(&actions, fd);
            errorClosed = errorClosed || fd == STDERR_FILENO;
        }
        // When standard error is to be closed nothing is put in its place. The pipe then has no
        // writer, and the text read from it is empty.
        if (!errorClosed)
            posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, err[0]);
        posix_spawn_file_actions_addclose(&actions, err[1]);
        const QByteArray folder = QFile::encodeName(m_work.path());
        // Changes the folder for the child only; the test process stays where it is. The call is
        // an extension, as its _np suffix marks.
        posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
        // The list is filled completely before any pointer is taken, and it outlives the spawn,
        // because argv only points into its bytes.
        QList<QByteArray> args{program};
        for (const QString& a : arguments)
            args << a.toLocal8Bit();
        std::vector<char*> argv;
        for (QByteArray& a : args)
            argv.push_back(a.data());
        // The argument array must end with a null pointer.
        argv.push_back(nullptr);
        pid_t pid = 0;
        // Passes on the test's own environment unchanged, unlike start(), which removes the
        // display variables.
        EXPECT_EQ(::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(err[1]);
        QByteArray said;
        char buffer[4096];
        // The end of the pipe is seen only when no write end is open, which is why the test closed
        // its own copy first. Reading before waiting also keeps the program from blocking on a
        // full pipe.
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, n);
        ::close(err[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // As in Outcome, -1 stands for a program that did not exit normally.
        return std::pair{WIFEXITED(status) ? WEXITSTATUS(status) : -1, QString::fromLocal8Bit(said)};
    };
    for (const char* option : {"--export", "--preview-png"}) {
        const auto [status, said] = runClosed({STDOUT_FILENO}, {option, "-", "figure.orvanta"});
        EXPECT_EQ(status, 1) << option;
        EXPECT_TRUE(said.endsWith("orvanta: standard output: it is closed; the file is written only to an open file or "
                                  "pipe\n"))
            << said.toStdString();
    }
    // A newly opened file gets the lowest free descriptor, so with 0 and 1 closed an output file
    // could become standard output and receive whatever is printed there. Comparing with the
    // reference shows that nothing strays into the file.
    for (const auto& closed : {std::initializer_list<int>{STDIN_FILENO, STDOUT_FILENO},
                               std::initializer_list<int>{STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}}) {
        QFile::remove(file("out.ild"));
        const auto [status, said] = runClosed(closed, {"--export", "out.ild", "figure.orvanta"});
        EXPECT_EQ(status, 0) << said.toStdString();
        EXPECT_EQ(said, QString());
        EXPECT_TRUE(readFile(file("out.ild")) == reference);
    }
}

} // namespace
