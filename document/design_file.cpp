/*
 * Turns designs into JSON text and back, and reads and writes that text as files. Reading goes
 * from readDesignFile through readDesignText, which opens and bounds the file, to designFromJson,
 * which parses it, takes the fields through Fields and then checks the design as a whole. Failures
 * travel as short clauses such as "it is empty", which the outer functions wrap into one sentence
 * naming the file. Writing goes from writeDesignFile through designToJson to writeOutputFile,
 * where an empty text means success. Both directions share the key tables and ranges of
 * engine::limits, so a change there alters which files are accepted.
 */
#include "document/design_file.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>

#include <QCoreApplication>
#include <QDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include "document/system_path.h"

namespace orvanta::document {

namespace {

// The messages in the user's language.
struct DesignFileText {
    // Gives the free functions and Fields a tr() of their own, although none of them is a QObject.
    // Translations are looked up under this context name, so renaming it loses the translated
    // messages.
    Q_DECLARE_TR_FUNCTIONS(orvanta::document::DesignFile)
};


// Written as "format" and compared exactly on reading: a changed value refuses the design files
// already saved.
constexpr char kFormat[] = "orvanta-design";
// Goes into written files; the reader accepts other versions too and does not branch on the
// number.
constexpr int kVersion = 1;

namespace limits = engine::limits;

constexpr int kFirstColumn = limits::kFirstColumn;
constexpr int kLastColumn = limits::kLastColumn;
constexpr int kTopRow = limits::kTopRow;
constexpr int kBottomRow = limits::kBottomRow;
// Scroll steps per unit of a division factor. With steps of 0.02 there are 50 to the unit, so the
// factor 1.52 is held as 76 and -1.5 as -75.
constexpr double kScrollPerFactor = limits::kFactorScale;

QString quoted(const char* key)
{
    return QStringLiteral("\"%1\"").arg(QLatin1StringView(key));
}

// Gives the first rule the envelope breaks, or an empty text when it keeps them all. Breakpoints
// are counted from 1 in the messages.
QString envelopeProblem(const std::vector<engine::Breakpoint>& points, const char* name)
{
    const QString envelope = QString::fromLatin1(name);
    // Must come first: front() and back() below need a list that is not empty.
    if (points.size() < 2)
        return DesignFileText::tr("the %1 envelope has fewer than two breakpoints").arg(envelope);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const auto [column, row] = points[i];
        const int number = int(i) + 1;
        if (column < kFirstColumn || column > kLastColumn)
            return DesignFileText::tr("%1 breakpoint %2 lies at column %3, outside %4..%5")
                .arg(envelope).arg(number).arg(column).arg(kFirstColumn).arg(kLastColumn);
        if (row < kTopRow || row > kBottomRow)
            return DesignFileText::tr("%1 breakpoint %2 lies at row %3, outside %4..%5")
                .arg(envelope).arg(number).arg(row).arg(kTopRow).arg(kBottomRow);
        // Strictly increasing, so a repeated column is refused too: [2, 52], [100, 10], [100, 20],
        // [492, 52] fails at breakpoint 3.
        if (i > 0 && column <= points[i - 1].column)
            return DesignFileText::tr("the columns of the %1 breakpoints do not increase at breakpoint %2")
                .arg(envelope).arg(number);
    }
    // With the columns increasing, checking the two ends is enough to know that the envelope spans
    // the whole panel.
    if (points.front().column != kFirstColumn || points.back().column != kLastColumn)
        return DesignFileText::tr("the %1 envelope does not run from column %2 to column %3")
            .arg(envelope).arg(kFirstColumn).arg(kLastColumn);
    return {};
}

// Reads one field of a design object; the problem names the field when it is missing or wrong.
class Fields {
public:
    explicit Fields(const QJsonObject& object) : m_object(object) {}

    // Empty while no read has failed. A caller can read all its fields first and ask once, before
    // it uses any of the values.
    const QString& problem() const { return m_problem; }

    // A whole number within min..max.
    std::optional<int> integer(const char* key, int min, int max)
    {
        const auto value = field(key);
        // field() has already recorded the missing key, so there is nothing to add here; the other
        // readers rely on this as well.
        if (!value)
            return std::nullopt;
        const auto n = wholeNumber(*value);
        if (!n)
            return fail(DesignFileText::tr("%1 is not a whole number").arg(quoted(key)));
        // Compared as a double, before the conversion, so that the message can show the number as
        // the file has it.
        if (*n < min || *n > max)
            return fail(DesignFileText::tr("%1 is %2, outside %3..%4")
                            .arg(quoted(key)).arg(*n).arg(min).arg(max));
        return int(*n);
    }

    // A division factor as its scroll bar's value.
    std::optional<int> factor(const char* key)
    {
        const auto value = field(key);
        if (!value)
            return std::nullopt;
        if (!value->isDouble())
            return fail(DesignFileText::tr("%1 is not a number").arg(quoted(key)));
        const double scaled = value->toDouble() * kScrollPerFactor;
        const double steps = std::nearbyint(scaled);
        // Most multiples of 0.02 have no exact binary form, so a tiny difference is let through:
        // 1.52 gives 76, while 1.53 gives 76.5 and is refused. The negated test also catches NaN,
        // which arises when a huge number such as 1e308 overflows to infinity in the scaling and
        // is subtracted from itself.
        if (!(std::abs(scaled - steps) <= 1e-6))
            return fail(DesignFileText::tr("%1 is not a multiple of 0.02").arg(quoted(key)));
        // The range is tested in steps and told in factor units. It also has to precede the
        // conversion to int, which is undefined for a value that does not fit.
        if (steps < limits::kFactorScrollMin || steps > limits::kFactorScrollMax)
            return fail(DesignFileText::tr("%1 is %2, outside %3..%4")
                            .arg(quoted(key)).arg(value->toDouble())
                            .arg(limits::kFactorScrollMin / limits::kFactorScale)
                            .arg(limits::kFactorScrollMax / limits::kFactorScale));
        return int(steps);
    }

    // One of the given names, as its index.
    template <std::size_t N>
    std::optional<int> choice(const char* key, const std::array<std::string_view, N>& names)
    {
        const auto value = field(key);
        if (!value)
            return std::nullopt;
        // toString() gives an empty text for a value of another type, hence the isString() test in
        // the loop. The comparison is exact, so "Red" does not match "red".
        const QString text = value->toString();
        for (std::size_t i = 0; i < N; ++i)
            if (value->isString() && text == QLatin1StringView(names[i].data(), qsizetype(names[i].size())))
                return int(i);
        // Lists the accepted names from the same table, so the message follows when a name is
        // added.
        QStringList allowed;
        for (auto name : names)
            allowed << QLatin1Char('"') + QLatin1StringView(name.data(), qsizetype(name.size())) + QLatin1Char('"');
        return fail(DesignFileText::tr("%1 is not one of %2").arg(quoted(key), allowed.join(u", ")));
    }

    // The optional last press values: [amplitude, complexity], each 0..255.
    std::optional<envelope::LastPress> lastPress(const char* key)
    {
        // Absence is no error here, so this goes round field(), which would record a problem.
        // Nothing returned therefore means either absent or wrong, and problem() tells which.
        if (!m_object.contains(QLatin1StringView(key)))
            return std::nullopt;
        const QJsonValue value = m_object.value(QLatin1StringView(key));
        const QJsonArray pair = value.toArray();
        // Both stay empty when the value is no array or has another length, so the single test
        // below covers wrong shape, wrong type and wrong range.
        std::optional<double> amplitude, complexity;
        if (value.isArray() && pair.size() == 2) {
            amplitude = wholeNumber(pair[0]);
            complexity = wholeNumber(pair[1]);
        }
        if (!amplitude || !complexity || *amplitude < 0 || *amplitude > 255 || *complexity < 0 || *complexity > 255)
            return fail(DesignFileText::tr("%1 is not two whole numbers within 0..255").arg(quoted(key)));
        // The range check above makes these narrowing conversions exact.
        return envelope::LastPress{std::uint8_t(*amplitude), std::uint8_t(*complexity)};
    }

    std::optional<bool> boolean(const char* key)
    {
        const auto value = field(key);
        if (!value)
            return std::nullopt;
        // No conversion from other types: 1 or "true" is refused.
        if (!value->isBool())
            return fail(DesignFileText::tr("%1 is neither true nor false").arg(quoted(key)));
        return value->toBool();
    }

    // A list of [column, row] pairs; the ranges are checked with the rest of the design.
    std::optional<std::vector<engine::Breakpoint>> breakpoints(const char* key)
    {
        const auto value = field(key);
        if (!value)
            return std::nullopt;
        const QString name = quoted(key);
        if (!value->isArray())
            return fail(DesignFileText::tr("%1 is not a list of breakpoints").arg(name));
        const QJsonArray list = value->toArray();
        std::vector<engine::Breakpoint> points;
        points.reserve(std::size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) {
            // An entry that is no array becomes an empty one here, and the size test then refuses
            // it.
            const QJsonArray pair = list.at(i).toArray();
            if (pair.size() != 2 || !wholeNumber(pair.at(0)) || !wholeNumber(pair.at(1)))
                return fail(DesignFileText::tr("breakpoint %1 of %2 is not a pair of whole numbers [column, row]")
                                .arg(i + 1).arg(name));
            const double column = pair.at(0).toDouble();
            const double row = pair.at(1).toDouble();
            // Far outside the panels: told here, as it does not fit the breakpoint's type.
            if (std::abs(column) > 32767)
                return fail(DesignFileText::tr("%1 breakpoint %2 lies at column %3, outside %4..%5")
                                .arg(QLatin1StringView(key))
                                .arg(i + 1)
                                .arg(qint64(column))
                                .arg(kFirstColumn)
                                .arg(kLastColumn));
            if (std::abs(row) > 32767)
                return fail(DesignFileText::tr("%1 breakpoint %2 lies at row %3, outside %4..%5")
                                .arg(QLatin1StringView(key)).arg(i + 1).arg(qint64(row)).arg(kTopRow).arg(kBottomRow));
            // Exact, as both values are whole and within the 16-bit range. A column of 600 still
            // passes here and is refused later by envelopeProblem.
            points.push_back({std::int16_t(column), std::int16_t(row)});
        }
        return points;
    }

private:
    std::optional<QJsonValue> field(const char* key)
    {
        // Undefined means that the key is absent. A JSON null is not undefined: it is returned,
        // and the type check of the calling reader refuses it.
        const QJsonValue value = m_object.value(QLatin1StringView(key));
        if (value.isUndefined())
            return fail(DesignFileText::tr("it has no %1").arg(quoted(key)));
        return value;
    }

    static std::optional<double> wholeNumber(const QJsonValue& value)
    {
        if (!value.isDouble())
            return std::nullopt;
        const double d = value.toDouble();
        // Takes 2 and 2.0 alike but not 2.5. The bound of 1e9 lies below the largest 32-bit int,
        // 2147483647, so integer() can convert the result without overflow.
        if (!std::isfinite(d) || d != std::trunc(d) || std::abs(d) > 1e9)
            return std::nullopt;
        return d;
    }

    // Keeps the first problem only: it is the one the user sees.
    std::nullopt_t fail(const QString& problem)
    {
        if (m_problem.isEmpty())
            m_problem = problem;
        // std::nullopt converts to an empty optional of any type, so each reader can end with
        // "return fail(...)" whatever it returns.
        return std::nullopt;
    }

    // A reference, not a copy: the object must outlive this reader, so do not construct it from a
    // temporary.
    const QJsonObject& m_object;
    QString m_problem;
};

QString displayName(const QString& path)
{
    return shownPath(path);
}

// What is wrong with a design whose fields are each within their ranges: the envelopes and the
// frame count, which only the whole design can tell.
QString designProblem(const engine::Design& design)
{
    if (QString p = envelopeProblem(design.amplitude, "amplitude"); !p.isEmpty())
        return p;
    if (QString p = envelopeProblem(design.complexity, "complexity"); !p.isEmpty())
        return p;
    // The range was already checked as the field was read; this is about the steps. 150 lies
    // within the range but is refused, as counts from 100 on go in hundreds.
    if (!engine::isReachableFrameCount(design.frameCount))
        return DesignFileText::tr("the frame count %1 cannot be set with \"+\" and \"--\" "
                              "(%2 to 90 in tens, 100 to %3 in hundreds)")
            .arg(double(design.frameCount)).arg(limits::kMinFrames).arg(limits::kMaxFrames);
    return {};
}

DesignRead refused(const QString& path, const QString& problem)
{
    // Both texts go in through one arg() call: with chained calls, a "%2" within the file name
    // would be taken for the place of the problem. The problem has to be a clause without a full
    // stop, since the sentence supplies it.
    return {std::nullopt, DesignFileText::tr("Cannot open the design \"%1\": %2.").arg(displayName(path), problem)};
}

} // namespace

// Does not check the design or the column: what designFromJson would refuse is written all the
// same. The order of the inserts does not matter, as QJsonObject keeps its keys sorted.
QByteArray designToJson(const engine::Design& design, int column, const PreviewRedraw& redraw)
{
    auto points = [](const std::vector<engine::Breakpoint>& breakpoints) {
        QJsonArray list;
        for (const auto& p : breakpoints)
            list.append(QJsonArray{p.column, p.row});
        return list;
    };
    auto name = [](std::string_view n) { return QString::fromLatin1(n.data(), qsizetype(n.size())); };
    QJsonObject object;
    object.insert(QStringLiteral("format"), QString::fromLatin1(kFormat));
    object.insert(QStringLiteral("version"), kVersion);
    object.insert(QStringLiteral("amplitude"), points(design.amplitude));
    object.insert(QStringLiteral("complexity"), points(design.complexity));
    // The file holds the factor itself, not the scroll value; Fields::factor turns it back into
    // steps on reading.
    object.insert(QStringLiteral("factor1"), design.factor1());
    object.insert(QStringLiteral("factor2"), design.factor2());
    object.insert(QStringLiteral("pointStep"), design.pointStep);
    // The enumerator's value is the index into the key table, and choice() gives the same index
    // back on reading. The table and the enumeration must therefore keep the same order; at()
    // throws for a value beyond the table.
    object.insert(QStringLiteral("algorithm"), name(limits::kAlgorithmKeys.at(std::size_t(design.algorithm))));
    object.insert(QStringLiteral("color"), name(limits::kColorKeys.at(std::size_t(design.color))));
    object.insert(QStringLiteral("showPoints"), design.showPoints);
    object.insert(QStringLiteral("frames"), int(design.frameCount));
    object.insert(QStringLiteral("previewColumn"), column);
    if (redraw.lastPress)
        object.insert(QStringLiteral("lastPress"), QJsonArray{redraw.lastPress->amplitude, redraw.lastPress->complexity});
    if (redraw.redrawn)
        object.insert(QStringLiteral("previewRedrawn"), true);
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

DesignRead designFromJson(const QByteArray& utf8)
{
    // A byte order mark, as some editors put at the start of UTF-8 text, is no part of the design.
    const QByteArray text = utf8.startsWith("\xef\xbb\xbf") ? utf8.mid(3) : utf8;
    if (text.trimmed().isEmpty())
        return {std::nullopt, DesignFileText::tr("it is empty")};
    // Tested before parsing, so that some other kind of file is told as no design rather than as a
    // damaged one. It also means that a text which parses has an object at its top.
    if (!text.trimmed().startsWith('{'))
        return {std::nullopt, DesignFileText::tr("it is not an Orvanta design")};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, DesignFileText::tr("it is damaged or cut short (%1 at character %2)")
                                  .arg(error.errorString()).arg(error.offset)};
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("format")).toString() != QLatin1StringView(kFormat))
        return {std::nullopt, DesignFileText::tr("it is not an Orvanta design")};

    // The order of the reads below decides which problem is reported when several fields are
    // wrong, since the first one is kept.
    Fields fields(object);
    // Read for its check alone: a missing version or a 0 refuses the file, while a higher number
    // is accepted.
    [[maybe_unused]] const auto version = fields.integer("version", 1, 1000000);
    engine::Design design;
    const auto amplitude = fields.breakpoints("amplitude");
    const auto complexity = fields.breakpoints("complexity");
    const auto scroll1 = fields.factor("factor1");
    const auto scroll2 = fields.factor("factor2");
    const auto pointStep = fields.integer("pointStep", limits::kMinPointStep, limits::kMaxPointStep);
    const auto algorithm = fields.choice("algorithm", limits::kAlgorithmKeys);
    const auto color = fields.choice("color", limits::kColorKeys);
    const auto showPoints = fields.boolean("showPoints");
    const auto frames = fields.integer("frames", limits::kMinFrames, limits::kMaxFrames);
    // Stands when the key is absent. A key with a bad value empties it, but that also records a
    // problem, so the function returns before column is used.
    std::optional<int> column = limits::kFirstColumn;
    if (object.contains(QStringLiteral("previewColumn")))
        column = fields.integer("previewColumn", limits::kFirstColumn, limits::kLastColumn);
    const auto lastPress = fields.lastPress("lastPress");
    bool redrawn = false;
    if (object.contains(QStringLiteral("previewRedrawn")))
        redrawn = fields.boolean("previewRedrawn").value_or(false);
    // Must stay ahead of the assignments: with no problem recorded, every required field holds a
    // value, and the optionals can be dereferenced.
    if (!fields.problem().isEmpty())
        return {std::nullopt, fields.problem()};
    design.amplitude = *amplitude;
    design.complexity = *complexity;
    design.factor1Scroll = std::int16_t(*scroll1);
    design.factor2Scroll = std::int16_t(*scroll2);
    design.pointStep = std::uint8_t(*pointStep);
    design.algorithm = engine::Algorithm(*algorithm);
    design.color = engine::ColorChoice(*color);
    design.showPoints = *showPoints;
    design.frameCount = *frames;
    // Comes last because it needs the complete design, with both envelopes and the frame count
    // filled in.
    if (QString problem = designProblem(design); !problem.isEmpty())
        return {std::nullopt, problem};
    return {design, {}, int(*column), lastPress, redrawn};
}

namespace {

FileStamp stampOf(const struct stat& info)
{
    // Seconds and nanoseconds become one count: 5 s and 7 ns give 5000000007. The seconds are
    // widened to 64 bits before the multiplication.
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace

std::optional<FileStamp> fileStamp(const QString& path)
{
    struct stat info {};
    // Any failure of stat gives nothing, for example a folder that may not be searched, and not
    // just a missing file.
    if (path.isEmpty() || ::stat(systemPath(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

std::optional<QByteArray> readDesignText(const QString& path, QString& problem, FileStamp* stamp)
{
    // Opened without blocking, and read only when it is a regular file: a FIFO would wait for a
    // writer, a device or a socket has no end, and either would hold the window.
    const QByteArray name = systemPath(path);
    // O_NOCTTY keeps a terminal opened by mistake from becoming the controlling one, and O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0) {
        // Kept at once, because the stat call below may overwrite errno.
        const int error = errno;
        // A socket cannot be opened at all; it is told as what it is.
        if (::stat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode))
            problem = DesignFileText::tr("it is not a regular file");
        else
            problem = QString::fromLocal8Bit(std::strerror(error));
        return std::nullopt;
    }
    // Asks the open descriptor, not the path, so the check and the stamp concern the very file
    // that is read even if the path is given to another one meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        problem = DesignFileText::tr("it is not a regular file");
        return std::nullopt;
    }
    // Taken before the bytes are read, so that a write during the read can show up as a different
    // stamp later. It is set even when the read then fails.
    if (stamp)
        *stamp = stampOf(info);
    QFile file;
    // On success the QFile owns the descriptor and closes it on every return below; on failure it
    // is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        problem = file.errorString();
        return std::nullopt;
    }
    // Read one byte past the limit, so that a larger file is told apart without reading it all.
    QByteArray text = file.read(kMaxDesignFileSize + 1);
    // read() may give fewer bytes than asked for both at the end of the file and on an error;
    // error() tells the two apart.
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return std::nullopt;
    }
    // A file of exactly 1048576 bytes passes; one more byte refuses it.
    if (text.size() > kMaxDesignFileSize) {
        problem = DesignFileText::tr("it is larger than any design");
        return std::nullopt;
    }
    return text;
}

DesignRead readDesignFile(const QString& path, FileStamp* stamp)
{
    QString problem;
    const std::optional<QByteArray> text = readDesignText(path, problem, stamp);
    if (!text)
        return refused(path, problem);
    DesignRead read = designFromJson(*text);
    // The parser's problem does not know the path, so it is wrapped here, as a failed read is
    // above.
    if (!read.design)
        return refused(path, read.problem);
    return read;
}

QString writeOutputFile(sequence::OutputFiles& files, const QString& path, const QByteArray& bytes)
{
    std::string error;
    const std::unique_ptr<sequence::OutputFile> file = files.open(systemPath(path).toStdString(), error);
    if (!file)
        return QString::fromStdString(error);
    // commit() runs only after a complete write, so a failed write leaves the new content
    // uncommitted. Either failure falls through to the file's own error text.
    if (file->write(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()))
        && file->commit())
        return {};
    return QString::fromStdString(file->errorString());
}

QString writeDesignFile(sequence::OutputFiles& files, const QString& path, const engine::Design& design, int column,
                        const PreviewRedraw& redraw)
{
    // Gives the bare reason, without the path; the sentence that names the file is built below.
    const QString reason = writeOutputFile(files, path, designToJson(design, column, redraw));
    if (reason.isEmpty())
        return {};
    return DesignFileText::tr("Could not save the design \"%1\": %2.").arg(displayName(path), reason);
}

} // namespace orvanta::document
