// The document and the playback without a window: edits as undo steps of model values, the
// preset the lists name, the frames on show, the file, and a playback's frames.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "document/document.h"
#include "document/playback.h"
#include "document/recovery.h"
#include "document/system_path.h"
#include "envelope/presets.h"
#include "export/frame_rule.h"
#include "export/output_file.h"

namespace {

using orvanta::document::Document;
using orvanta::document::Gesture;
using orvanta::document::Playback;
using orvanta::engine::Design;
using orvanta::envelope::Envelope;

// Output files kept in memory, by path.
class MemoryFiles : public orvanta::sequence::OutputFiles {
public:
    std::map<std::string, std::string> files;

    std::unique_ptr<orvanta::sequence::OutputFile> open(const std::string& path, std::string&) override
    {
        return std::make_unique<File>(*this, path);
    }

private:
    struct File : orvanta::sequence::OutputFile {
        File(MemoryFiles& owner, std::string path) : m_owner(owner), m_path(std::move(path)) {}
        bool write(const std::uint8_t* data, std::size_t size) override
        {
            m_bytes.append(reinterpret_cast<const char*>(data), size);
            return true;
        }
        bool commit() override
        {
            m_owner.files[m_path] = m_bytes;
            return true;
        }
        std::string errorString() const override { return {}; }
        MemoryFiles& m_owner;
        std::string m_path;
        std::string m_bytes;
    };
};

TEST(DocumentTest, ThePresetListFollowsWhatThePresetSet)
{
    Document document{Design{}};
    EXPECT_EQ(document.state().lists.preset, -1);
    document.applyPreset(2);
    EXPECT_EQ(document.state().lists.preset, 2);
    // The colour and the algorithm are not what a preset sets; a factor is.
    document.chooseColor(3);
    document.chooseAlgorithm(1);
    EXPECT_EQ(document.state().lists.preset, 2);
    EXPECT_TRUE(document.state().lists.colorChosen);
    document.setFactor(Gesture::Factor1ScrollBar, 120, 1);
    EXPECT_EQ(document.state().lists.preset, -1);
    // Undo puts the model values back, the preset's name with them.
    document.undo();
    EXPECT_EQ(document.state().lists.preset, 2);
    EXPECT_EQ(document.design().color, orvanta::engine::ColorChoice::White);
    for (int i = 0; i < 3; ++i)
        document.undo();
    EXPECT_EQ(document.state().lists.preset, -1);
    EXPECT_FALSE(document.state().lists.colorChosen);
    EXPECT_EQ(document.design(), document.startDesign());
}

TEST(DocumentTest, OneGestureIsOneStep)
{
    Document document{Design{}};
    for (int scroll : {10, 20, 30})
        document.setFactor(Gesture::Factor2ScrollBar, scroll, 7);
    EXPECT_EQ(document.undoStack().count(), 1);
    document.setFactor(Gesture::Factor2ScrollBar, 40, 8);
    document.setPointStep(5, 8);
    EXPECT_EQ(document.undoStack().count(), 3);
    document.undo();
    document.undo();
    EXPECT_EQ(document.design().factor2Scroll, 30);
    // A change that shows nothing new is no step.
    document.setFactor(Gesture::Factor2ScrollBar, 30, 9);
    EXPECT_EQ(document.undoStack().count(), 3);
}

TEST(DocumentTest, AnEditsFrameGoesOnShowUnlessHeld)
{
    Document document{Design{}};
    QSignalSpy shown(&document, &Document::frameShown);
    document.press(Envelope::Amplitude, 200, 10);
    ASSERT_EQ(shown.count(), 1);
    EXPECT_EQ(shown.at(0).at(1).toInt(), 0);
    EXPECT_EQ(document.frameOnShow(), document.state().frame);
    EXPECT_EQ(document.columnOnShow(), 200);

    document.setHeld(true);
    document.press(Envelope::Complexity, 300, 90);
    EXPECT_EQ(shown.count(), 1);
    const auto frame = orvanta::sequence::frameAt(*document.state().design, 5);
    document.showSequenceFrame(frame, 5);
    EXPECT_EQ(document.frameNumberOnShow(), 5);
    EXPECT_EQ(document.columnOnShow(), orvanta::sequence::frameColumn(5, document.design().frameCount));
    document.setHeld(false);
    // Undo shows the edit's frame in place of the sequence's.
    document.undo();
    EXPECT_EQ(document.frameNumberOnShow(), 0);
    EXPECT_EQ(document.frameOnShow(), document.state().frame);
}

TEST(DocumentTest, SaveAndOpenKeepTheFileAndTheRedraw)
{
    QTemporaryDir dir;
    MemoryFiles files;
    Document a{Design{}};
    QSignalSpy fileChanged(&a, &Document::fileChanged);
    a.press(Envelope::Amplitude, 120, 15);
    a.press(Envelope::Complexity, 400, 95);
    a.setPointStep(9, 1);
    EXPECT_TRUE(a.isModified());
    const QString path = dir.filePath(QStringLiteral("a.orvanta"));
    ASSERT_EQ(a.save(path, files), QString());
    EXPECT_FALSE(a.isModified());
    EXPECT_EQ(a.path(), QDir(dir.path()).absoluteFilePath(QStringLiteral("a.orvanta")));
    EXPECT_GE(fileChanged.count(), 1);

    const std::string& text = files.files.at(orvanta::document::systemPath(path).toStdString());
    const orvanta::document::DesignRead read = orvanta::document::designFromJson(QByteArray::fromStdString(text));
    ASSERT_TRUE(read.design);
    Document b{Design{}};
    b.applyDesign(*read.design, read.column, {read.lastPress, read.previewRedrawn});
    EXPECT_EQ(b.state().lastPress, a.state().lastPress);
    EXPECT_EQ(b.frameOnShow()->x, a.frameOnShow()->x);
    EXPECT_EQ(b.frameOnShow()->y, a.frameOnShow()->y);
    a.setFactor(Gesture::Factor1ScrollBar, -90, 2);
    b.setFactor(Gesture::Factor1ScrollBar, -90, 2);
    EXPECT_EQ(b.frameOnShow()->x, a.frameOnShow()->x);

    // New: the start design, belonging to no file.
    a.renew();
    EXPECT_TRUE(a.path().isEmpty());
    EXPECT_FALSE(a.isModified());
    EXPECT_EQ(a.design(), a.startDesign());
}

// A recovery copy is the design file with one key more: any reader takes the design from it, the
// recovery reader also the file it belongs to (its bytes, which need not be UTF-8), and taken back
// it shows the design as it was, modified.
TEST(DocumentTest, RecoveryCopyIsTheDesignFileWithItsFile)
{
    using namespace orvanta::document;
    Document a{Design{}};
    a.press(Envelope::Amplitude, 120, 15);
    a.setPointStep(9, 1);
    const QString path = pathFromSystem("/designs/Entw\xfcrfe/fig 100%.orvanta");
    a.restore({a.design(), {}, a.columnOnShow(), a.previewRedraw().lastPress, a.previewRedraw().redrawn}, path);
    const QByteArray copy = recoveryCopyText(a);
    const QByteArray plain = designToJson(a.design(), a.columnOnShow(), a.previewRedraw());
    EXPECT_FALSE(plain.contains(kRecoveryKey)) << "saved files keep their bytes";
    EXPECT_TRUE(copy.contains("\"recoveryOf\": \"/designs/Entw%FCrfe/fig%20100%25.orvanta\"")) << copy.toStdString();

    const DesignRead asDesign = designFromJson(copy);
    ASSERT_TRUE(asDesign.design) << asDesign.problem.toStdString();
    EXPECT_EQ(*asDesign.design, a.design());
    const RecoveryRead recovered = recoveryFromJson(copy);
    ASSERT_TRUE(recovered.read.design);
    EXPECT_EQ(systemPath(recovered.path), systemPath(path));
    EXPECT_EQ(recoveryFromJson(plain).read.problem, QStringLiteral("it is not a recovery copy"));
    EXPECT_FALSE(recoveryFromJson(copy.left(copy.size() / 2)).read.design);

    Document b{Design{}};
    b.restore(recovered.read, recovered.path);
    EXPECT_EQ(b.design(), a.design());
    EXPECT_EQ(b.state().lastPress, a.state().lastPress);
    EXPECT_EQ(b.path(), path);
    EXPECT_TRUE(b.isModified());
    // Even a copy of the start design is modified once taken back: it is not in any file.
    Document c{Design{}};
    c.restore({Design{}, {}}, QString());
    EXPECT_TRUE(c.isModified());
}

TEST(PlaybackTest, TellsEveryFrameOfTheSequenceThenItsEnd)
{
    Design design;
    design.frameCount = 10;
    auto sampled = std::make_shared<const orvanta::envelope::SampledDesign>(orvanta::envelope::sampled(design));
    Playback playback;
    playback.setPace({0, false}); // as fast as possible
    std::vector<int> numbers;
    QObject::connect(&playback, &Playback::frameDue,
                     [&](int number, std::shared_ptr<const orvanta::engine::Frame>) { numbers.push_back(number); });
    QSignalSpy finished(&playback, &Playback::finished);
    playback.start(sampled);
    EXPECT_TRUE(playback.isPlaying());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_FALSE(playback.isPlaying());
    const int length = orvanta::sequence::sequenceLength(design);
    ASSERT_EQ(int(numbers.size()), length);
    for (int i = 0; i < length; ++i)
        EXPECT_EQ(numbers[std::size_t(i)], i + 1);
    // Stopping a playback that has ended tells nothing more.
    playback.stop();
    EXPECT_EQ(finished.count(), 1);
}

} // namespace
