// Design files: the text written, what is read back, and every kind of file that is refused.

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "document/design_file.h"
#include "window/platform.h"
#include "document/system_path.h"

using orvanta::engine::Design;
using orvanta::testing::Bytes;
using orvanta::testing::bytesOf;
using orvanta::testing::readFile;
using orvanta::testing::writeFile;
using namespace orvanta::document;
using orvanta::window::SaveFileOutputs;

namespace {

// A design that differs from the start-up design in every field.
Design sample()
{
    // Amplitude uses both row limits, 0 and 102, and has breakpoints in neighbouring columns (100
    // and 101, 491 and 492). Both envelopes start at column 2 and end at column 492, because the
    // reader refuses any other run.
    Design d;
    d.amplitude = {{2, 90}, {100, 10}, {101, 0}, {491, 102}, {492, 14}};
    d.complexity = {{2, 101}, {492, 52}};
    // Scroll values count steps of 0.02, so -75 is written as the factor -1.5 and 76 as 1.52.
    d.factor1Scroll = -75;
    d.factor2Scroll = 76;
    d.pointStep = 2;
    d.algorithm = orvanta::engine::Algorithm::Integer;
    d.color = orvanta::engine::ColorChoice::Mixed;
    d.showPoints = true;
    d.frameCount = 32000;
    return d;
}

// Starts from text that designToJson wrote with the design alone, so the object holds neither
// "lastPress" nor "previewRedrawn". Tests change this object to reach texts the writer would not
// produce.
QJsonObject sampleObject()
{
    return QJsonDocument::fromJson(designToJson(sample())).object();
}

// QJsonObject keeps its keys sorted, so fields come out in that order and not in the order in
// which a test inserted them.
QByteArray text(const QJsonObject& object)
{
    return QJsonDocument(object).toJson();
}

// Every other field stays sound, so a refusal can be put down to this one key. The insert replaces
// a value already there and adds the key when it is absent.
QByteArray with(const char* key, const QJsonValue& value)
{
    QJsonObject o = sampleObject();
    o.insert(QLatin1StringView(key), value);
    return text(o);
}

// Removing a key that is not there does nothing, so a mistyped name would leave a sound design
// that still opens.
QByteArray without(const char* key)
{
    QJsonObject o = sampleObject();
    o.remove(QLatin1StringView(key));
    return text(o);
}

// Takes doubles so that a case can hold what a breakpoint must not be, such as column 100.5 or
// column 1e6.
QJsonArray points(std::initializer_list<std::pair<double, double>> list)
{
    QJsonArray a;
    for (auto [c, r] : list)
        a.append(QJsonArray{c, r});
    return a;
}

// A socket bound at path; its descriptor, or -1.
int boundSocket(const QString& path)
{
    // The socket calls take the file system's bytes, not a QString, and their length is what has
    // to fit in sun_path.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (fd < 0 || std::size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    // The address was zeroed and the name is shorter than sun_path, so a zero byte still follows
    // the copied name.
    std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
    // Binding is what creates the socket file at the path. Nothing listens on it, as the tests
    // only need a file of that type to exist.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // The caller owns the descriptor and closes it.
    return fd;
}

// Lets go of a reader stuck on a FIFO after a few seconds, so that a read that waits for a writer
// ends the test as a failure instead of never.
class FifoRescue {
public:
    // The thread starts in the initializer list and wakes every 10 ms. For about three seconds it
    // only checks m_done; after that it also tries every FIFO on each round, so a reader that gets
    // stuck later is let go too.
    explicit FifoRescue(QStringList fifos)
        : m_thread([this, fifos] {
            for (int waited = 0; !m_done; waited += 10) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                if (waited < 3000)
                    continue;
                // Opening a FIFO for writing with O_NONBLOCK fails at once when nobody reads it,
                // so the thread itself cannot get stuck here. When a reader waits, the open
                // succeeds and wakes it, and the close that follows gives it end of file.
                for (const QString& fifo : fifos)
                    if (const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
                        ::close(fd);
            }
        })
    {
    }
    ~FifoRescue()
    {
        // The flag has to be set before the join, or the loop would never end. The thread sees it
        // after its current round, so the wait is normally about 10 ms. Without the join,
        // destroying a running std::thread would end the whole process.
        m_done = true;
        m_thread.join();
    }

private:
    // Declared before m_thread because members are initialized in this order: the thread reads the
    // flag as soon as it starts.
    std::atomic<bool> m_done = false;
    std::thread m_thread;
};

} // namespace

// Some editors start UTF-8 text with a byte order mark; the design reads as without it.
TEST(DesignFileTest, ByteOrderMarkIsNoPartOfTheDesign)
{
    // The three bytes are U+FEFF in UTF-8. The bad texts below begin with two whole marks, and
    // with a mark that lacks its last byte.
    const DesignRead read = designFromJson("\xef\xbb\xbf" + designToJson(sample()));
    ASSERT_TRUE(read.design) << read.problem.toStdString();
    EXPECT_EQ(*read.design, sample());
    // Only at the start, and only once.
    for (const QByteArray& bad : {QByteArray("\xef\xbb\xbf\xef\xbb\xbf") + designToJson(sample()),
                                  QByteArray("\xef\xbb") + designToJson(sample())})
        EXPECT_FALSE(designFromJson(bad).design);
}

// A file name is whatever bytes the system holds, UTF-8 or not: a name that exists opens, and
// the message about one that is refused shows it readably.
TEST(DesignFileTest, AnyNameThatExistsOpens)
{
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    // In turn: a byte that never occurs in UTF-8, a lone Latin-1 letter, a name that is sound
    // UTF-8, and a three-byte sequence that lacks its last byte.
    for (const QByteArray& name : {QByteArray("bad\xffname.orvanta"), QByteArray("caf\xe9.orvanta"),
                                   QByteArray("\xc3\xa9t\xc3\xa9.orvanta"), QByteArray("cut\xe2\x82.orvanta")}) {
        SCOPED_TRACE(name.toHex().toStdString());
        const QByteArray bytes = folder + '/' + name;
        // Created with the system call so that exactly these bytes become the name, without a
        // conversion through QString. O_EXCL makes the test fail if the name already exists.
        const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray json = designToJson(sample());
        ASSERT_EQ(::write(fd, json.constData(), std::size_t(json.size())), json.size());
        ::close(fd);
        const QString path = pathFromSystem(bytes);
        // The QString form must lead back to the same bytes, or the reader would look for a
        // different file.
        EXPECT_EQ(systemPath(path), bytes);
        const DesignRead read = readDesignFile(path);
        ASSERT_TRUE(read.design) << read.problem.toStdString();
        EXPECT_EQ(*read.design, sample());
        // Emptying the file forces a refusal, which gives a message that has to show this name.
        ASSERT_EQ(::truncate(bytes.constData(), 0), 0);
        const DesignRead empty = readDesignFile(path);
        EXPECT_TRUE(empty.problem.contains(u"it is empty")) << empty.problem.toStdString();
        // U+DCFF is a low surrogate, which is no character on its own, so it must not reach a
        // message meant for people.
        EXPECT_FALSE(empty.problem.contains(QChar(0xdcff)));
        ::unlink(bytes.constData()); // a name Qt could not remove
    }
    // A name that is UTF-8 reads as Qt reads it.
    EXPECT_EQ(pathFromSystem("\xc3\xa9t\xc3\xa9"), QStringLiteral("\u00e9t\u00e9"));
}

// Checks the spelling of each field first, by parsing the text without the reader, and then sends
// many designs through writer and reader together. The first part is needed because a writer and
// reader that shared a mistake would still agree with each other.
TEST(DesignFileTest, TextIsReadableAndReadsBackExactly)
{
    const QByteArray json = designToJson(sample());
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    EXPECT_EQ(o.value("format").toString(), "orvanta-design");
    EXPECT_EQ(o.value("version").toInt(), 1);
    // Index 1 is the second breakpoint, written as a pair of column and row.
    EXPECT_EQ(o.value("amplitude").toArray().at(1), QJsonValue(QJsonArray{100, 10}));
    EXPECT_EQ(o.value("factor1").toDouble(), -1.5);
    EXPECT_TRUE(json.contains("\"factor2\": 1.52"));
    EXPECT_EQ(o.value("pointStep").toInt(), 2);
    EXPECT_EQ(o.value("algorithm").toString(), "integer");
    EXPECT_EQ(o.value("color").toString(), "mixed");
    EXPECT_EQ(o.value("showPoints").toBool(), true);
    EXPECT_EQ(o.value("frames").toInt(), 32000);

    // Every scroll value, step, colour and algorithm survives the trip through decimal text.
    Design d = sample();
    // The range is every scroll value from factor -4 to factor 10, as -200 * 0.02 = -4 and 500 *
    // 0.02 = 10. Factor 2 runs the opposite way, from 500 down to -200, so it covers the same
    // range with different pairings.
    for (int scroll = -200; scroll <= 500; ++scroll) {
        d.factor1Scroll = std::int16_t(scroll);
        d.factor2Scroll = std::int16_t(300 - scroll);
        // Adding 200 keeps the left side of % from going negative, since C++ would then give a
        // negative remainder. Steps run through 1..30 and, below, colours through 0..6.
        d.pointStep = std::uint8_t(1 + (scroll + 200) % 30);
        d.color = orvanta::engine::ColorChoice((scroll + 200) % 7);
        d.algorithm = orvanta::engine::Algorithm(scroll & 1);
        d.showPoints = scroll % 3 == 0;
        // Frame counts go in tens below 100 and in hundreds from there on. Negative scrolls give
        // 10 to 90; the others give 100 at scroll 0, 32000 at 319, and 100 again at 320.
        d.frameCount = scroll < 0 ? 10 * (1 + (scroll + 200) % 9) : 100 * (1 + scroll % 320);
        const DesignRead read = designFromJson(designToJson(d));
        ASSERT_TRUE(read.design) << read.problem.toStdString();
        ASSERT_EQ(*read.design, d) << scroll;
    }
    // Only the envelopes are given here, so this checks that the default frame count of 100
    // survives the trip.
    const DesignRead start = designFromJson(designToJson(Design{{{2, 52}, {492, 52}}, {{2, 52}, {492, 52}}}));
    ASSERT_TRUE(start.design);
    EXPECT_EQ(start.design->frameCount, 100);
}

TEST(DesignFileTest, NewerVersionOpensWhatItKnows)
{
    QJsonObject o = sampleObject();
    // Replaces version 1. A higher number is no reason to refuse, and neither are the two unknown
    // fields added next; the known fields must still be read in full.
    o.insert("version", 7);
    o.insert("laserProfile", QJsonObject{{"scanRate", 30000}});
    o.insert("tags", QJsonArray{"club", "intro"});
    const DesignRead read = designFromJson(text(o));
    ASSERT_TRUE(read.design) << read.problem.toStdString();
    EXPECT_EQ(*read.design, sample());
}

TEST(DesignFileTest, PreviewColumnIsKeptAndOptional)
{
    // Both ends of the allowed range and a column between them.
    for (int column : {2, 117, 492}) {
        const DesignRead read = designFromJson(designToJson(sample(), column));
        ASSERT_TRUE(read.design) << read.problem.toStdString();
        EXPECT_EQ(read.column, column);
        EXPECT_EQ(*read.design, sample());
    }
    QJsonObject o = sampleObject();
    o.remove("previewColumn");
    const DesignRead older = designFromJson(text(o));
    ASSERT_TRUE(older.design) << older.problem.toStdString();
    // A file without the field falls back to the first column, 2.
    EXPECT_EQ(older.column, 2);
    // One below the range, one above it, a fraction and a text. Each replaces the one before it in
    // the object, and each refuses the whole design although all its other fields are sound.
    for (const QJsonValue& bad : {QJsonValue(1), QJsonValue(493), QJsonValue(2.5), QJsonValue("2")}) {
        o.insert("previewColumn", bad);
        const DesignRead read = designFromJson(text(o));
        EXPECT_FALSE(read.design);
        EXPECT_TRUE(read.problem.contains("previewColumn")) << read.problem.toStdString();
    }
}

TEST(DesignFileTest, LastPressAndRedrawAreKeptAndOptional)
{
    // Written only when given, and read back as written.
    EXPECT_FALSE(sampleObject().contains("lastPress"));
    EXPECT_FALSE(sampleObject().contains("previewRedrawn"));
    const orvanta::envelope::LastPress press{200, 3};
    // The third argument carries the last press together with the redraw flag.
    const DesignRead read = designFromJson(designToJson(sample(), 117, {press, true}));
    ASSERT_TRUE(read.design) << read.problem.toStdString();
    EXPECT_EQ(read.column, 117);
    ASSERT_TRUE(read.lastPress);
    EXPECT_EQ(*read.lastPress, press);
    EXPECT_TRUE(read.previewRedrawn);
    const QJsonObject written = QJsonDocument::fromJson(designToJson(sample(), 117, {press, true})).object();
    // The press is stored as a plain list of its two numbers.
    EXPECT_EQ(written.value("lastPress").toArray(), (QJsonArray{200, 3}));

    // Absent fields are not an error: they read as no press and as not redrawn.
    const DesignRead older = designFromJson(text(sampleObject()));
    ASSERT_TRUE(older.design);
    EXPECT_FALSE(older.lastPress);
    EXPECT_FALSE(older.previewRedrawn);

    // Lists of the wrong length, first numbers outside the range (256 and -1) or with a fraction,
    // and values of the wrong type. An optional field that is present must be sound, or the design
    // is refused.
    const std::pair<const char*, QJsonValue> bad[] = {
        {"lastPress", QJsonArray{1}},          {"lastPress", QJsonArray{1, 2, 3}}, {"lastPress", QJsonArray{256, 0}},
        {"lastPress", QJsonArray{-1, 0}},      {"lastPress", QJsonArray{1.5, 0}},  {"lastPress", QJsonValue(52)},
        {"previewRedrawn", QJsonValue("yes")}, {"previewRedrawn", QJsonValue(1)},
    };
    for (const auto& [key, value] : bad) {
        // A fresh object for each round, so that a bad value does not carry over into the next
        // case.
        QJsonObject o = sampleObject();
        o.insert(key, value);
        const DesignRead refused = designFromJson(text(o));
        EXPECT_FALSE(refused.design) << key;
        EXPECT_TRUE(refused.problem.contains(key)) << refused.problem.toStdString();
    }
}

TEST(DesignFileTest, RefusesWhatIsNotASoundDesign)
{
    // The sound text, from which the cut and the extended cases are made.
    const QByteArray whole = designToJson(sample());
    struct Case {
        const char* name;
        QByteArray text;
        const char* problem; // a part of the message
    };
    // Each text should have one fault, and the message must name it. Breakpoints are counted from
    // one: in the list with columns 2, 50, 50, 492 the fault lies at breakpoint 3. Values far out
    // of range are quoted as they stand in the file, so 1e6 appears as 1000000. Frame counts 15
    // and 150 lie within 10..32000 but are refused, because counts go in tens below 100 and in
    // hundreds above. Factor 1.01 falls between the steps 1.00 and 1.02.
    const Case cases[] = {
        {"empty", "", "empty"},
        {"blanks only", " \n\t ", "empty"},
        {"an ILDA file", QByteArray("ILDA\0\0\0\0", 8), "not an Orvanta design"},
        {"a JSON list", "[1, 2, 3]", "not an Orvanta design"},
        {"another program's JSON", R"({"name": "x", "version": 1})", "not an Orvanta design"},
        {"wrong format name", with("format", "orvanta-preset"), "not an Orvanta design"},
        {"cut short", whole.left(whole.size() / 2), "damaged or cut short"},
        {"cut after the last field", whole.left(whole.lastIndexOf('}')), "damaged or cut short"},
        {"stray text after it", whole + "x", "damaged or cut short"},
        {"no version", without("version"), "no \"version\""},
        {"version 0", with("version", 0), "\"version\" is 0"},
        {"version as text", with("version", "1"), "\"version\" is not a whole number"},
        {"no amplitude", without("amplitude"), "no \"amplitude\""},
        {"amplitude not a list", with("amplitude", 5), "not a list of breakpoints"},
        {"breakpoint not a pair", with("amplitude", QJsonArray{QJsonArray{2, 52}, QJsonArray{492}}),
         "breakpoint 2 of \"amplitude\" is not a pair"},
        {"breakpoint with a fraction", with("complexity", points({{2, 52}, {100.5, 3}, {492, 52}})),
         "breakpoint 2 of \"complexity\" is not a pair"},
        {"breakpoint as text", with("complexity", QJsonArray{QJsonArray{"2", 52}, QJsonArray{492, 52}}),
         "breakpoint 1 of \"complexity\" is not a pair"},
        {"one breakpoint", with("amplitude", points({{2, 52}})), "fewer than two breakpoints"},
        {"column 1", with("amplitude", points({{1, 52}, {492, 52}})), "amplitude breakpoint 1 lies at column 1, outside 2..492"},
        {"column 493", with("complexity", points({{2, 52}, {493, 52}})), "complexity breakpoint 2 lies at column 493"},
        {"huge column", with("complexity", points({{2, 52}, {1e6, 52}})), "complexity breakpoint 2 lies at column 1000000, outside 2..492"},
        {"huge row", with("amplitude", points({{2, -40000}, {492, 52}})), "amplitude breakpoint 1 lies at row -40000"},
        {"row -1", with("amplitude", points({{2, 52}, {100, -1}, {492, 52}})), "amplitude breakpoint 2 lies at row -1, outside 0..102"},
        {"row 103", with("complexity", points({{2, 103}, {492, 52}})), "complexity breakpoint 1 lies at row 103"},
        {"columns repeat", with("amplitude", points({{2, 52}, {50, 1}, {50, 2}, {492, 52}})),
         "columns of the amplitude breakpoints do not increase at breakpoint 3"},
        {"columns go back", with("complexity", points({{2, 52}, {60, 1}, {50, 2}, {492, 52}})),
         "columns of the complexity breakpoints do not increase"},
        {"first column not 2", with("amplitude", points({{3, 52}, {492, 52}})), "does not run from column 2 to column 492"},
        {"last column not 492", with("complexity", points({{2, 52}, {491, 52}})), "does not run from column 2 to column 492"},
        {"factor below -4", with("factor1", -4.02), "\"factor1\" is -4.02, outside -4..10"},
        {"factor above 10", with("factor2", 10.02), "\"factor2\" is 10.02, outside -4..10"},
        {"factor between steps", with("factor1", 1.01), "\"factor1\" is not a multiple of 0.02"},
        {"factor as text", with("factor2", "1"), "\"factor2\" is not a number"},
        {"no factor", without("factor2"), "no \"factor2\""},
        {"step 0", with("pointStep", 0), "\"pointStep\" is 0, outside 1..30"},
        {"step 31", with("pointStep", 31), "\"pointStep\" is 31, outside 1..30"},
        {"step with a fraction", with("pointStep", 2.5), "\"pointStep\" is not a whole number"},
        {"unknown algorithm", with("algorithm", "Float"), "\"algorithm\" is not one of \"float\", \"integer\""},
        {"algorithm as a number", with("algorithm", 0), "\"algorithm\" is not one of"},
        {"unknown colour", with("color", "orange"), "\"color\" is not one of \"red\""},
        {"show points as a number", with("showPoints", 1), "\"showPoints\" is neither true nor false"},
        {"frames 0", with("frames", 0), "\"frames\" is 0, outside 10..32000"},
        {"frames 32100", with("frames", 32100), "\"frames\" is 32100"},
        {"frames 15", with("frames", 15), "the frame count 15 cannot be set with \"+\" and \"--\""},
        {"frames 150", with("frames", 150), "the frame count 150 cannot be set"},
        {"frames with a fraction", with("frames", 100.5), "\"frames\" is not a whole number"},
    };
    for (const auto& c : cases) {
        // Adds the case's name to any failure, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        const DesignRead read = designFromJson(c.text);
        EXPECT_FALSE(read.design);
        EXPECT_TRUE(read.problem.contains(QLatin1StringView(c.problem))) << read.problem.toStdString();
    }
}

TEST(DesignFileTest, FileMessagesNameTheFile)
{
    QTemporaryDir dir;
    SaveFileOutputs files;
    const QString bad = dir.filePath("bad.orvanta");
    writeFile(bad, with("pointStep", 31));
    const QString big = dir.filePath("big.orvanta");
    // One byte over the limit, and all blanks. Blank text by itself is reported as empty, so the
    // message about size shows that the size is judged before the content.
    writeFile(big, QByteArray(kMaxDesignFileSize + 1, ' '));
    struct Case {
        QString path;
        const char* problem;
    };
    // What never ends or never begins: none of it is read, and nothing waits for it.
    const QString fifo = dir.filePath("fifo.orvanta");
    // A plain open of a FIFO for reading waits until someone opens it for writing, which nobody
    // does here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    // The link checks that the type is judged by what the path leads to, not by the link itself.
    const QString fifoLink = dir.filePath("link-to-fifo.orvanta");
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    const QString socket = dir.filePath("socket.orvanta");
    const int socketFd = boundSocket(socket);
    ASSERT_GE(socketFd, 0);
    const QString device = dir.filePath("device.orvanta");
    // Reading /dev/zero never reaches an end, so a reader that went on to the end of the file
    // would not return. A link is enough to give it a design's file name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    // Must exist before the first read below. The link leads to the same FIFO, so naming the FIFO
    // alone covers both cases.
    const FifoRescue rescue({fifo});
    const Case cases[] = {
        {bad, "\"pointStep\" is 31"},
        {big, "larger than any design"},
        {dir.filePath("gone.orvanta"), "No such file"},
        {dir.path(), "it is not a regular file"},
        {fifo, "it is not a regular file"},
        {fifoLink, "it is not a regular file"},
        {socket, "it is not a regular file"},
        {device, "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const DesignRead read = readDesignFile(c.path);
        EXPECT_FALSE(read.design);
        // The path is quoted as the caller gave it, so for the link the message names the link and
        // not its target.
        EXPECT_TRUE(read.problem.startsWith(QStringLiteral("Cannot open the design \"%1\": ").arg(c.path)))
            << read.problem.toStdString();
        EXPECT_TRUE(read.problem.contains(QLatin1StringView(c.problem))) << read.problem.toStdString();
        EXPECT_TRUE(read.problem.endsWith('.'));
    }
    ::close(socketFd);

    const QString good = dir.filePath("good.orvanta");
    ASSERT_EQ(writeDesignFile(files, good, sample()), QString());
    // The file holds exactly the bytes designToJson gives, with nothing added before or after.
    EXPECT_EQ(readFile(good), bytesOf(designToJson(sample())));
    const DesignRead read = readDesignFile(good);
    ASSERT_TRUE(read.design) << read.problem.toStdString();
    EXPECT_EQ(*read.design, sample());
}

TEST(DesignFileTest, FailedWriteKeepsTheOlderFile)
{
    QTemporaryDir dir;
    SaveFileOutputs files;
    const QString older = dir.filePath("older.orvanta");
    writeFile(older, "the older design");
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.orvanta"));
    // Three ways to fail: the target is a folder, its folder does not exist, and /proc, where no
    // file can be created whatever rights the user has.
    const QString paths[] = {dir.filePath("folder.orvanta"), dir.filePath("gone/x.orvanta"),
                             QStringLiteral("/proc/self/x.orvanta")};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString problem = writeDesignFile(files, path, sample());
        EXPECT_TRUE(problem.startsWith(QStringLiteral("Could not save the design \"%1\": ").arg(path)))
            << problem.toStdString();
        // The text compared with is the message with no reason between the colon and the full
        // stop, so a longer message means that a reason was given.
        EXPECT_GT(problem.size(), QStringLiteral("Could not save the design \"%1\": .").arg(path).size());
    }
    EXPECT_EQ(readFile(older), bytesOf("the older design"));
    // A failed save must leave no temporary file behind. Hidden entries are listed too, so one
    // whose name starts with a dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList({"folder.orvanta", "older.orvanta"}));

    // A successful save replaces the older file as a whole.
    ASSERT_EQ(writeDesignFile(files, older, sample()), QString());
    EXPECT_EQ(readFile(older), bytesOf(designToJson(sample())));
}
