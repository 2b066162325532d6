/*
 * Reads and writes a projector profile as JSON and words the reasons when that fails. Reading goes
 * from the file's text through parseProjectorProfile to readFields, which stops at the first bad
 * field; writing goes through projectorProfileJson to the output files. A reason grows on its way
 * out: readFields names the field, parseProjectorProfile makes a sentence of it, and
 * readProjectorFile puts the path in front.
 */
#include "document/projector_file.h"

#include <cmath>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include "document/design_file.h"
#include "document/system_path.h"

namespace orvanta::document {

namespace {

// The messages in the user's language.
struct ProjectorFileText {
    // Gives tr() to a plain struct that is no QObject, with the class name here as the translation
    // context.
    Q_DECLARE_TR_FUNCTIONS(orvanta::document::ProjectorFile)
};

// A field that cannot be read: its name and why.
struct FieldError {
    QString field;
    QString why;
};

using Result = std::optional<FieldError>;

// Each text continues a sentence that begins with the field's name, so it starts with "must" and
// has no subject of its own.
QString whyText(const sequence::ProfileProblem& problem)
{
    using Kind = sequence::ProfileProblem::Kind;
    switch (problem.kind) {
    case Kind::OutOfRange:
        return ProjectorFileText::tr("must lie in %1..%2 in each value").arg(problem.low).arg(problem.high);
    case Kind::NotFinite:
        return ProjectorFileText::tr("must be a finite number of degrees");
    case Kind::NotConvex:
        return ProjectorFileText::tr("must make a convex quadrilateral");
    case Kind::Negative:
        return ProjectorFileText::tr("must be 0 or more");
    }
    // Reached by a kind without a text above; the problem's own message then stands in,
    // untranslated.
    return QString::fromStdString(problem.message);
}

// Reads count numbers into out, which must have room for them. A single one is a bare JSON number,
// several are a list of exactly that length.
Result numbers(const QJsonObject& object, const char* field, double* out, int count)
{
    const QJsonValue value = object.value(QLatin1String(field));
    // An absent field is no error and leaves out as it was, which keeps the profile's default.
    if (value.isUndefined())
        return std::nullopt;
    if (count == 1) {
        if (!value.isDouble())
            return FieldError{field, ProjectorFileText::tr("must be a number")};
        *out = value.toDouble();
        return std::nullopt;
    }
    const QJsonArray array = value.toArray();
    bool ok = value.isArray() && array.size() == count;
    // All the elements are checked before the first is stored, so a bad list leaves out unchanged.
    for (int i = 0; ok && i < count; ++i)
        ok = array.at(i).isDouble();
    if (!ok)
        return FieldError{field, ProjectorFileText::tr("must be a list of %1 numbers").arg(count)};
    for (int i = 0; i < count; ++i)
        out[i] = array.at(i).toDouble();
    return std::nullopt;
}

Result readFields(const QJsonObject& object, sequence::ProjectorProfile& p)
{
    if (object.value(QLatin1String("format")).toString() != QLatin1String(kProjectorFileFormat))
        return FieldError{"format", ProjectorFileText::tr("must be \"%1\"").arg(QLatin1String(kProjectorFileFormat))};
    const QJsonValue version = object.value(QLatin1String("version"));
    // The version cannot be left out: an absent value is no number and is refused here, unlike the
    // optional fields below.
    if (!version.isDouble() || version.toDouble() != kProjectorFileVersion)
        return FieldError{"version", ProjectorFileText::tr("must be %1").arg(kProjectorFileVersion)};

    const QJsonValue flip = object.value(QLatin1String("flip"));
    if (!flip.isUndefined()) {
        const QJsonArray array = flip.toArray();
        // Numbers do not pass for truth values: [1, 0] is refused, [true, false] is taken.
        if (!flip.isArray() || array.size() != 2 || !array.at(0).isBool() || !array.at(1).isBool())
            return FieldError{"flip", ProjectorFileText::tr("must be a list of 2 true or false values")};
        p.flip = {array.at(0).toBool(), array.at(1).toBool()};
    }
    if (auto e = numbers(object, "size", p.size.data(), 2))
        return e;
    if (auto e = numbers(object, "rotation", &p.rotation, 1))
        return e;
    if (auto e = numbers(object, "offset", p.offset.data(), 2))
        return e;
    const QJsonValue corners = object.value(QLatin1String("corners"));
    if (!corners.isUndefined()) {
        const QJsonArray array = corners.toArray();
        bool ok = corners.isArray() && array.size() == 4;
        for (int i = 0; ok && i < 4; ++i) {
            const QJsonArray point = array.at(i).toArray();
            ok = array.at(i).isArray() && point.size() == 2 && point.at(0).isDouble() && point.at(1).isDouble();
            // Stored while later points are still unchecked, so a bad third point leaves two
            // corners changed. That does no harm because parseProjectorProfile drops the whole
            // profile on an error.
            if (ok)
                p.corners[std::size_t(i)] = {point.at(0).toDouble(), point.at(1).toDouble()};
        }
        if (!ok)
            return FieldError{"corners", ProjectorFileText::tr("must be a list of 4 points [x, y]")};
    }
    if (auto e = numbers(object, "horizon", &p.horizon, 1))
        return e;
    if (auto e = numbers(object, "brightness", p.brightness.data(), 3))
        return e;
    const QJsonValue shift = object.value(QLatin1String("colorShift"));
    if (!shift.isUndefined()) {
        const double v = shift.toDouble(-1.5);
        // A value such as 2.5 differs from its floor and is refused, while 3.0 is taken as 3. The
        // limit of 1e15 lies below 2^53, up to which a double holds whole numbers exactly, and
        // keeps the conversion to 64 bits in range.
        if (!shift.isDouble() || v != std::floor(v) || std::abs(v) > 1e15)
            return FieldError{"colorShift", ProjectorFileText::tr("must be a whole number of points")};
        p.colorShift = std::int64_t(v);
    }
    // Comes last because it judges the filled profile as a whole, defaults included; a convex
    // shape, for one, can only be judged from all the corners.
    if (const auto problem = sequence::findProfileProblem(p))
        return FieldError{QString::fromStdString(problem->field), whyText(*problem)};
    return std::nullopt;
}

QJsonArray pair(double a, double b)
{
    return QJsonArray{a, b};
}

} // namespace

// Words a broken rule just as parseProjectorProfile does, for a caller that holds the problem
// itself.
QString profileProblemText(const sequence::ProfileProblem& problem)
{
    return ProjectorFileText::tr("the field \"%1\" %2").arg(QString::fromStdString(problem.field), whyText(problem));
}

std::optional<sequence::ProjectorProfile> parseProjectorProfile(const QByteArray& json, QString* error)
{
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parse);
    // Text can be valid JSON and still fail here, as a list at the top level does; the two cases
    // get different reasons.
    if (parse.error != QJsonParseError::NoError || !document.isObject()) {
        if (error)
            *error = ProjectorFileText::tr("not a projector profile (%1)")
                         .arg(parse.error != QJsonParseError::NoError ? parse.errorString() : ProjectorFileText::tr("no JSON object"));
        return std::nullopt;
    }
    // Starts from the defaults, which stay in force for the optional fields the file leaves out.
    sequence::ProjectorProfile profile;
    if (const Result e = readFields(document.object(), profile)) {
        if (error)
            *error = ProjectorFileText::tr("the field \"%1\" %2").arg(e->field, e->why);
        return std::nullopt;
    }
    return profile;
}

QByteArray projectorProfileJson(const sequence::ProjectorProfile& p)
{
    QJsonArray corners;
    for (const sequence::ProfilePoint& c : p.corners)
        corners.append(pair(c.x, c.y));
    // The keys must match those in readFields. One spelled differently would be read back as
    // absent, and its value would turn into the default without an error.
    QJsonObject object{
        {"format", QLatin1String(kProjectorFileFormat)},
        {"version", kProjectorFileVersion},
        {"flip", QJsonArray{p.flip[0], p.flip[1]}},
        {"size", pair(p.size[0], p.size[1])},
        {"rotation", p.rotation},
        {"offset", pair(p.offset[0], p.offset[1])},
        {"corners", corners},
        {"horizon", p.horizon},
        {"brightness", QJsonArray{p.brightness[0], p.brightness[1], p.brightness[2]}},
        {"colorShift", double(p.colorShift)},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<sequence::ProjectorProfile> readProjectorFile(const QString& path, QString* error)
{
    // A local reason, so that the calls below have somewhere to write even when the caller passes
    // no error.
    QString why;
    const std::optional<QByteArray> text = readDesignText(path, why);
    if (!text) {
        if (error)
            *error = ProjectorFileText::tr("Cannot read %1: %2").arg(shownPath(path), why);
        return std::nullopt;
    }
    std::optional<sequence::ProjectorProfile> profile = parseProjectorProfile(*text, &why);
    // The result reads, for example: Cannot use the projector profile (path): the field "size"
    // must be a list of 2 numbers.
    if (!profile && error)
        *error = ProjectorFileText::tr("Cannot use the projector profile %1: %2").arg(shownPath(path), why);
    return profile;
}

QString writeProjectorFile(sequence::OutputFiles& files, const QString& path, const sequence::ProjectorProfile& profile)
{
    // An empty reason means the file was written, and the empty string returned below tells the
    // caller the same.
    const QString reason = writeOutputFile(files, path, projectorProfileJson(profile));
    if (reason.isEmpty())
        return {};
    return ProjectorFileText::tr("Cannot write %1: %2").arg(shownPath(path), reason);
}

} // namespace orvanta::document
