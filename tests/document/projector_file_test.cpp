/*
 * Writes projector profiles to JSON files in a temporary folder, reads them back, and feeds the
 * parser bad input. Reading a file and parsing text both give a result that tests false on
 * refusal, with the reason left in the caller's string; writing returns its error text instead,
 * empty on success. The refusals must name the file and the field at fault, so the tests search
 * the messages as well as the results.
 */
#include "document/projector_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "export/atomic_file.h"

namespace orvanta::document {
namespace {

using sequence::ProjectorProfile;

ProjectorProfile fullProfile()
{
    ProjectorProfile p;
    p.flip = {true, false};
    p.size = {0.75, 0.5};
    p.rotation = -12.5;
    p.offset = {0.125, -0.25};
    // The corners go round the outline in order. The same shape listed crosswise is refused
    // further down, so their order is part of the data.
    p.corners = {{{-0.9, -1.0}, {0.95, -0.9}, {0.8, 0.85}, {-0.85, 0.9}}};
    p.horizon = -0.4;
    p.brightness = {0.8, 0.65, 1.0};
    p.colorShift = 7;
    return p;
}

TEST(ProjectorFile, WritesEveryFieldAndReadsItBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("stage.json");
    sequence::AtomicFiles files;
    QString error;
    // Both profiles go to the same path, so the second write must replace the first file
    // completely. Values such as -0.9 have no exact binary form; the text needs enough digits for
    // them to compare equal again.
    for (const ProjectorProfile& profile : {fullProfile(), ProjectorProfile{}}) {
        error = writeProjectorFile(files, path, profile);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        const auto read = readProjectorFile(path, &error);
        ASSERT_TRUE(read) << error.toStdString();
        EXPECT_EQ(*read, profile);
    }
    // Written whole through the one atomic output: no temporary is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"stage.json"});
    // The folder does not exist, so the write must fail and return a message naming the path.
    error = writeProjectorFile(files, dir.filePath("no/such/folder.json"), fullProfile());
    EXPECT_TRUE(error.contains("no/such/folder.json")) << error.toStdString();
}

TEST(ProjectorFile, EachFieldIsOptionalWithItsDefault)
{
    QString error;
    const auto bare = parseProjectorProfile(R"({"format": "orvanta-projector", "version": 1})", &error);
    ASSERT_TRUE(bare) << error.toStdString();
    EXPECT_EQ(*bare, ProjectorProfile{});
    const auto some = parseProjectorProfile(
        R"({"format": "orvanta-projector", "version": 1, "flip": [false, true], "colorShift": 2,
            "corners": [[-1, -1], [1, -1], [0.5, 1], [-0.5, 1]], "brightness": [1, 0.5, 0]})",
        &error);
    ASSERT_TRUE(some) << error.toStdString();
    // Starting from a default profile makes the comparison cover the fields left out of the text
    // too.
    ProjectorProfile expected;
    expected.flip = {false, true};
    expected.colorShift = 2;
    expected.corners = {{{-1, -1}, {1, -1}, {0.5, 1}, {-0.5, 1}}};
    expected.brightness = {1, 0.5, 0};
    EXPECT_EQ(*some, expected);
}

TEST(ProjectorFile, RefusesAFileNamingItAndTheField)
{
    // One bad field per case, spliced in after a valid format and version, so that nothing else
    // can cause the refusal.
    struct Case {
        const char* fields; // after format and version
        const char* field;
    };
    // The cases mix wrong lengths, wrong types and values out of range. The second set of corners
    // has four valid points, but the edges (-1, -1) to (1, 1) and (1, -1) to (-1, 1) cross at the
    // centre.
    const Case cases[] = {
        {R"("flip": [true])", "flip"},
        {R"("flip": [1, 0])", "flip"},
        {R"("size": [0.5, "big"])", "size"},
        {R"("size": [0.5, 1.5])", "size"},
        {R"("rotation": "left")", "rotation"},
        {R"("offset": [0, -2])", "offset"},
        {R"("corners": [[-1, -1], [1, -1], [1, 1]])", "corners"},
        {R"("corners": [[-1, -1], [1, 1], [1, -1], [-1, 1]])", "corners"},
        {R"("horizon": 2)", "horizon"},
        {R"("brightness": [1, 1])", "brightness"},
        {R"("colorShift": -1)", "colorShift"},
        {R"("colorShift": 1.5)", "colorShift"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("bad.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(R"({"format": "orvanta-projector", "version": 1, )") + c.fields + "}");
        // Closing flushes the buffered bytes; the reader opens the path by itself and could
        // otherwise find the file empty.
        file.close();
        QString error;
        EXPECT_FALSE(readProjectorFile(path, &error));
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        // The quotes are part of the search, so the message must give the field as a JSON key and
        // not merely use the word.
        EXPECT_TRUE(error.contains(QString("\"%1\"").arg(c.field))) << error.toStdString();
    }
    QString error;
    EXPECT_FALSE(parseProjectorProfile(R"({"format": "orvanta-design", "version": 1})", &error));
    EXPECT_TRUE(error.contains("\"format\"")) << error.toStdString();
    EXPECT_FALSE(parseProjectorProfile(R"({"format": "orvanta-projector", "version": 2})", &error));
    EXPECT_TRUE(error.contains("\"version\"")) << error.toStdString();
    // Valid JSON that is not an object, then JSON cut short: for these two only the refusal is
    // checked, not the wording.
    EXPECT_FALSE(parseProjectorProfile("[1, 2]", &error));
    EXPECT_FALSE(parseProjectorProfile("{", &error));
    EXPECT_FALSE(readProjectorFile(dir.filePath("missing.json"), &error));
    EXPECT_TRUE(error.contains("missing.json")) << error.toStdString();
}

} // namespace
} // namespace orvanta::document
