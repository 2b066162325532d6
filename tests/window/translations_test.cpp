// The window in the user's language: German texts from the program's translation and from Qt's,
// English exactly as the program writes it, and design files the same in every language.

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "engine/limits.h"
#include "envelope/presets.h"
#include "tests/window/fake_platform.h"
#include "document/laser_output.h"
#include "export/ether_dream_output.h"
#include "export/idn_output.h"
#include "window/remote_control_dialog.h"
#include "window/info_box.h"
#include "window/laser_dialog.h"
#include "window/translations.h"

namespace {

using orvanta::testing::part;
using orvanta::window::MainWindow;
namespace limits = orvanta::engine::limits;

// Tests here install a language first and only then make the window. A test that changes the
// language later drops the old window first, so the new one is built with the texts of the
// language just installed. Controls are looked up by object name, which stays the same in each
// language.
class TranslationsTest : public orvanta::testing::WindowTest {
protected:
    // Back to the tests' own language, whatever a test installed.
    void TearDown() override { orvanta::window::installTranslations(QLocale::c()); }

    // The entries come back in list order, so comparing them checks the order and the number of
    // entries as well as their wording.
    static QStringList items(MainWindow& w, const char* list)
    {
        QStringList texts;
        auto& box = part<QComboBox>(w, list);
        for (int i = 0; i < box.count(); ++i)
            texts << box.itemText(i);
        return texts;
    }
    // Separators are left out. The texts keep their ampersand, the mark of the mnemonic, so
    // "&Laser output..." is compared with it.
    static QStringList menuTexts(MainWindow& w)
    {
        QStringList texts;
        for (const QAction* a : w.findChild<QMenu*>(QStringLiteral("previewMenu"))->actions())
            if (!a->isSeparator())
                texts << a->text();
        return texts;
    }
    // Returns an empty array when the save fails and also when the file cannot be read back. A
    // caller that compares two results must first check that one is not empty, or two failures
    // would pass as equal designs.
    QByteArray savedDesign(MainWindow& w, const char* name)
    {
        if (!w.saveDesignFile(outputPath(name)))
            return {};
        QFile f(outputPath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(TranslationsTest, EnglishTextsStayAsTheProgramWritesThem)
{
    orvanta::window::installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
    auto& w = window();
    QStringList colors, algorithms, presets;
    // The expected lists are built from the program's own tables, so a name added there needs no
    // change here. Pointer and length are passed together, so nothing depends on a terminating
    // zero.
    for (auto name : limits::kColorNames)
        colors << QString::fromLatin1(name.data(), qsizetype(name.size()));
    for (auto name : limits::kAlgorithmNames)
        algorithms << QString::fromLatin1(name.data(), qsizetype(name.size()));
    for (const auto& preset : orvanta::envelope::presets())
        presets << QString::fromLatin1(preset.name.data(), qsizetype(preset.name.size()));
    EXPECT_EQ(items(w, "colorList"), colors);
    // The check above only compares the list with its table. This one pins the spelling itself,
    // with its run of four spaces, which would otherwise be easy to tidy away.
    EXPECT_EQ(items(w, "colorList").last(), QStringLiteral("Mixed    Colors"));
    EXPECT_EQ(items(w, "algorithmList"), algorithms);
    EXPECT_EQ(items(w, "presetList"), presets);
    EXPECT_EQ(part<QComboBox>(w, "presetList").currentText(), QStringLiteral("Select preset"));
    EXPECT_EQ(part<QLabel>(w, "complexityCaption").text(), QStringLiteral("Complexity"));
    EXPECT_EQ(part<QLabel>(w, "factorsCaption").text(), QStringLiteral("Division factors:"));
    EXPECT_EQ(part<QPushButton>(w, "saveButton").text(), QStringLiteral("Save"));
    EXPECT_EQ(menuTexts(w), (QStringList{QStringLiteral("Open design..."), QStringLiteral("Save design as..."),
                                         QStringLiteral("Save preview as PNG..."), QStringLiteral("Playback"),
                                         QStringLiteral("&Laser output...")}));
}

TEST_F(TranslationsTest, GermanShowsEveryTextOfTheWindowInGerman)
{
    orvanta::window::installTranslations(QLocale(QLocale::German, QLocale::Germany));
    auto& w = window();
    struct Caption {
        const char* control;
        const char* text;
    };
    // Pairs of object name and German text. The failure message prints the object name, since the
    // loop gives the same source line for each pair.
    const Caption captions[] = {
        {"amplitudeCaption", "Amplitude"},      {"complexityCaption", "Komplexität"},
        {"amplitudeCountCaption", "Stützpunkte"}, {"frameCaption", "Bild"},
        {"pointsCaption", "Punkte"},            {"pointStepCaption", "Schritt"},
        {"factorsCaption", "Teilungsfaktoren:"}, {"algorithmCaption", "Methode"},
        {"colorCaption", "Farbe"},              {"frameCountCaption", "Bilder"},
    };
    for (const Caption& c : captions)
        EXPECT_EQ(part<QLabel>(w, c.control).text(), QString::fromUtf8(c.text)) << c.control;
    EXPECT_EQ(part<QGroupBox>(w, "infoBox").title(), QStringLiteral("Info"));
    EXPECT_EQ(part<QPushButton>(w, "previewButton").text(), QStringLiteral("Vorschau"));
    EXPECT_EQ(part<QPushButton>(w, "saveButton").text(), QStringLiteral("Speichern"));
    // The text is read as a property, so the test need not know the class of this control. If the
    // control had no such property, the result would be an empty string and the check would fail.
    EXPECT_EQ(part<QWidget>(w, "showPointsBox").property("text").toString(), QStringLiteral("Punkte zeigen"));
    EXPECT_EQ(part<QLabel>(w, "aboutLabel").toolTip(), QString::fromUtf8("Über"));
    // Splitting at spaces works because each of the seven German names is a single word. A name of
    // two words would have to be written as a list, like the presets below.
    EXPECT_EQ(items(w, "colorList"), QString::fromUtf8("Rot Grün Blau Weiß Gelb Magenta Mischfarben").split(u' '));
    EXPECT_EQ(items(w, "algorithmList"), (QStringList{QStringLiteral("Gleitkomma"), QStringLiteral("Ganzzahl")}));
    EXPECT_EQ(items(w, "presetList"),
              (QStringList{QStringLiteral("Standard"), QStringLiteral("Stern"), QStringLiteral("Welle senkrecht"),
                           QStringLiteral("Welle waagrecht"), QStringLiteral("Quadrat"), QStringLiteral("Quellin")}));
    // The prompt is the current text although it is none of the entries compared above, so it
    // needs a translation and a check of its own.
    EXPECT_EQ(part<QComboBox>(w, "presetList").currentText(), QString::fromUtf8("Vorlage wählen"));
    EXPECT_EQ(menuTexts(w), (QStringList{QString::fromUtf8("Entwurf öffnen..."),
                                         QStringLiteral("Entwurf speichern unter..."),
                                         QStringLiteral("Vorschau als PNG speichern..."),
                                         QStringLiteral("Wiedergabe"), QStringLiteral("&Laserausgabe...")}));
    // The titles of the menu bar are compared with their ampersands and in order, so a mnemonic
    // moved to another letter shows up here too.
    QStringList bar;
    for (const QAction* a : w.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, (QStringList{QStringLiteral("&Datei"), QStringLiteral("&Bearbeiten"), QStringLiteral("&Wiedergabe"),
                                QStringLiteral("&Hilfe")}));
    // The rates are points per second divided by the points of the figure, rounded to whole
    // frames: 12000 / 633 = 18.96 gives 19, 20000 / 633 = 31.6 gives 32, and 30000 / 633 = 47.4
    // gives 47.
    EXPECT_EQ(orvanta::window::pointsToolTip(633, QLocale(QLocale::German)),
              QStringLiteral("633 Punkte: 19, 32 und 47 Bilder pro Sekunde bei 12, 20 und 30 kpps"));
    EXPECT_TRUE(orvanta::window::aboutText().contains(QStringLiteral("Autor: ")));
    // The laser view's entries and its sentence in the Points tooltip.
    EXPECT_EQ(part<QAction>(w, "laserView").text(), QStringLiteral("Laseransicht"));
    EXPECT_EQ(part<QAction>(w, "laserViewCustom").text(), QStringLiteral("Eigener..."));
    // The argument is already a percentage, not a fraction. 0.125 lies exactly between two values
    // of two decimals and is expected to round up, with the German decimal comma: 0,13.
    EXPECT_EQ(orvanta::window::scanDeviationText(0.125, QLocale(QLocale::German)),
              QStringLiteral("Laseransicht: ein heller Punkt landet bis zu 0,13 % des vollen Ausschlags neben seinem Platz"));
    // A design that cannot be opened is told in German too.
    QFile empty(outputPath("empty.orvanta"));
    // Opening for writing and closing at once leaves a file of zero bytes, which the window must
    // refuse with a reason of its own.
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_FALSE(w.openDesignFile(outputPath("empty.orvanta")));
    // This has to be an ASSERT, because taking the front of an empty list on the next line is not
    // allowed. Only the beginning and the end of the message are compared, so what stands between
    // them is left open.
    ASSERT_EQ(m_desktop.fileFailures.size(), 1);
    const QString& failure = m_desktop.fileFailures.front();
    EXPECT_TRUE(failure.startsWith(QStringLiteral("Der Entwurf")) && failure.endsWith(QStringLiteral("er ist leer.")))
        << qPrintable(failure);
    // Qt's own texts come from Qt's translations.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

// The laser output dialog in each language: no text left in English under German, no two of its
// mnemonics alike, and its list of lasers named for a screen reader.
TEST_F(TranslationsTest, TheLaserDialogSpeaksEachLanguageWithMnemonicsOfItsOwn)
{
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        orvanta::window::installTranslations(locale);
        // Without the reset, the second round would go on with the window, and the dialog, made in
        // the first round's language.
        m_window.reset();
        window().findChild<QAction*>(QStringLiteral("laserOutput"))->trigger();
        auto& dialog = part<orvanta::window::LaserDialog>(window(), "laserDialog");
        // Maps each mnemonic, in lower case, to the text that uses it, so that a clash can be
        // reported with both texts. After a clash the later text replaces the earlier one.
        QMap<QChar, QString> taken;
        const auto take = [&](const QString& text) {
            // Stops one short of the end, because each ampersand is judged by the character after
            // it. The loop goes on after a hit, so a text with two marked letters has both
            // counted.
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                if (text[i] != u'&')
                    continue;
                // A doubled ampersand stands for a visible one and marks nothing, so both
                // characters are passed over. In "A && &B" the pair is skipped and only b is
                // taken.
                if (text[i + 1] == u'&') {
                    ++i;
                    continue;
                }
                // Alt with a letter is the same key in either case, so "&Arm" and "st&art" would
                // clash on a.
                const QChar key = text[i + 1].toLower();
                EXPECT_FALSE(taken.contains(key)) << "Alt+" << QString(key).toStdString() << ": \""
                                                  << taken.value(key).toStdString() << "\" and \"" << text.toStdString() << '"';
                taken.insert(key, text);
            }
        };
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            take(button->text());
        // A label's mnemonic only works when the label has a buddy to pass the focus to, so labels
        // without one take no key.
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            if (label->buddy())
                take(label->text());
        // Keeps the test from passing on nothing: if no controls were found or the ampersands were
        // lost in translation, there would be no clashes to report. Different keys are counted,
        // not texts.
        EXPECT_GE(taken.size(), 15);
        EXPECT_FALSE(part<QListWidget>(window(), "serverList").accessibleName().isEmpty());
        if (locale.language() == QLocale::German) {
            EXPECT_EQ(part<QLineEdit>(window(), "laserAddress").placeholderText(), QStringLiteral("Host oder Host:Port"));
            EXPECT_EQ(part<QSpinBox>(window(), "scanRate").suffix(), QStringLiteral(" Punkte pro Sekunde"));
            EXPECT_EQ(part<QLabel>(window(), "laserReadout").text(), QStringLiteral("Laserausgabe: aus"));
            // The dialog is off at this point, so the text of another state is asked for directly,
            // with no laser needed.
            EXPECT_EQ(orvanta::window::laserStateText(orvanta::document::LaserState::On),
                      QStringLiteral("Laserausgabe: an, nicht scharf"));
            // The errors are filled in by hand, so no network is needed. The detail stands for the
            // system's own wording and is expected unchanged at the end of the German sentence.
            orvanta::sequence::IdnError error;
            error.action = orvanta::sequence::IdnError::Action::Find;
            error.target = "laser.local";
            error.detail = "Name or service not known";
            EXPECT_EQ(orvanta::document::laserErrorText(error),
                      QStringLiteral("laser.local wurde nicht gefunden: Name or service not known"));
            // The same error is used again with its target kept. The port is set only now because
            // the message about a target not found, compared in full above, does not show one.
            error.action = orvanta::sequence::IdnError::Action::Send;
            error.port = 7255;
            EXPECT_TRUE(orvanta::document::laserErrorText(error).startsWith(
                QStringLiteral("An laser.local Port 7255 kann nicht gesendet werden: ")));
            // The end of the expected message is taken from strerror, so the test holds whatever
            // words and language the C library uses for a refused connection.
            const orvanta::sequence::EtherDreamError gone(orvanta::sequence::EtherDreamError::Kind::Refused, "", ECONNREFUSED);
            EXPECT_EQ(orvanta::document::laserErrorText(gone, QStringLiteral("dac.local Port 7765")),
                      QStringLiteral("Der Ether Dream an dac.local Port 7765 ist nicht erreichbar: ")
                          + QString::fromLocal8Bit(std::strerror(ECONNREFUSED)));
            // Every caption and button of the dialog in German.
            for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
                EXPECT_FALSE(QStringList({"Rescan", "Arm", "Disarm", "Close"}).contains(QString(button->text()).remove(u'&')))
                    << button->text().toStdString();
        }
        // The read-out has room for its every text.
        const auto& readout = part<QLabel>(window(), "laserReadout");
        // States the dialog is not in are measured as well, in the label's own font and against
        // the width left inside its margins. Running this in both languages matters because the
        // longest text may differ.
        for (const auto state : {orvanta::document::LaserState::Off, orvanta::document::LaserState::On,
                                 orvanta::document::LaserState::Armed})
            EXPECT_LE(readout.fontMetrics().horizontalAdvance(orvanta::window::laserStateText(state)),
                      readout.contentsRect().width())
                << orvanta::window::laserStateText(state).toStdString();
    }
}

// What the window shows of a design it did not make itself, and the texts it writes as it goes,
// are German too: the lists of a design opened at the start or later, the point step's tooltip,
// the message about a recent design that is no longer there.
TEST_F(TranslationsTest, GermanReachesOpenedDesignsAndTheTextsMadeOnTheWay)
{
    orvanta::window::installTranslations(QLocale(QLocale::German, QLocale::Germany));
    auto& w = window();
    // Finds the lists anew at each call. References kept from the first window would dangle once
    // it is reset below.
    auto shown = [this] {
        return QStringList{control<QComboBox>("algorithmList").currentText(), control<QComboBox>("colorList").currentText()};
    };
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Gleitkomma"), QStringLiteral("Rot")}));
    // Holds the choices just checked, Gleitkomma and Rot, which both rounds below must bring back.
    const QString red = outputPath("red.orvanta");
    ASSERT_TRUE(w.saveDesignFile(red));
    // Destroys the first window, so w must not be used from here on; opened takes its place.
    m_window.reset();
    auto& opened = window();
    // The end of the first round changes both lists, so the second round has to replace choices
    // that differ from the file's.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "opened at the start" : "opened over a design with other choices");
        ASSERT_TRUE(opened.openDesignFile(red));
        EXPECT_EQ(shown(), (QStringList{QStringLiteral("Gleitkomma"), QStringLiteral("Rot")}));
        auto& colors = part<QComboBox>(opened, "colorList");
        // Entry 3, counted from 0, is Weiß. QComboBox emits activated only for a choice made by
        // the user, not for setCurrentIndex, so the signal is sent by hand to act as the user
        // would.
        colors.setCurrentIndex(3);
        emit colors.activated(3);
        auto& algorithms = part<QComboBox>(opened, "algorithmList");
        algorithms.setCurrentIndex(1);
        emit algorithms.activated(1);
        EXPECT_EQ(shown(), (QStringList{QStringLiteral("Ganzzahl"), QString::fromUtf8("Weiß")}));
    }
    auto& slider = part<QWidget>(opened, "pointStepSlider");
    // The tooltip and the text for screen readers are set apart in Qt, so each is checked.
    EXPECT_EQ(slider.toolTip(), QString::fromUtf8("Schritt: 15°"));
    EXPECT_EQ(slider.accessibleDescription(), QString::fromUtf8("Schritt: 15°"));

    // The file goes while the window still lists it as a recent design, which is what brings up
    // the message checked below.
    ASSERT_TRUE(QFile::remove(red));
    QMenu* recent = opened.findChild<QMenu*>(QStringLiteral("recentMenu"));
    ASSERT_NE(recent, nullptr);
    // The menu is never shown here, so its signal is sent by hand to let the window do what it
    // does before showing it. Only then are the entries read.
    emit recent->aboutToShow();
    ASSERT_FALSE(recent->actions().isEmpty());
    recent->actions().constFirst()->trigger();
    // Exactly one failure also proves that the two openings before gave none.
    ASSERT_EQ(m_desktop.fileFailures.size(), 1);
    EXPECT_TRUE(m_desktop.fileFailures.front().startsWith(QString::fromUtf8("Der Entwurf „")))
        << qPrintable(m_desktop.fileFailures.front());
    EXPECT_TRUE(m_desktop.fileFailures.front().contains(QStringLiteral("nicht mehr da")));
}

TEST_F(TranslationsTest, DesignFilesAreTheSameInEveryLanguage)
{
    window();
    const QByteArray english = savedDesign(window(), "english.orvanta");
    // Rules out that both saves failed, which would make the two empty results equal below.
    ASSERT_FALSE(english.isEmpty());
    m_window.reset();
    orvanta::window::installTranslations(QLocale(QLocale::German, QLocale::Germany));
    // Proves that German is really on show. Without this, an unchanged English window would make
    // the comparison pass for nothing.
    ASSERT_EQ(items(window(), "colorList").last(), QStringLiteral("Mischfarben"));
    EXPECT_EQ(savedDesign(window(), "german.orvanta"), english);
    // The file holds a fixed English word and not the name in the list, Rot, so a design saved in
    // one language opens in another.
    EXPECT_TRUE(english.contains("\"color\": \"red\"")) << english.constData();
}

// The Remote control dialog in each language: German texts, and mnemonics that clash neither
// within the dialog nor within the Playback menu it is opened from.
TEST_F(TranslationsTest, TheRemoteControlSpeaksEachLanguageWithMnemonicsApart)
{
    // Gives the first marked letter in lower case, or a null character if there is none. A doubled
    // ampersand is skipped as a visible one.
    auto mnemonic = [](const QString& text) {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != u'&')
                continue;
            if (text[i + 1] != u'&')
                return text[i + 1].toLower();
            ++i;
        }
        return QChar();
    };
    // Texts without a mnemonic are skipped, since their null keys would otherwise all count as
    // clashing with each other.
    auto expectApart = [&](const QStringList& texts, const char* where) {
        QStringList seen;
        for (const QString& text : texts) {
            const QChar key = mnemonic(text);
            if (key.isNull())
                continue;
            EXPECT_FALSE(seen.contains(key)) << where << ": " << text.toStdString();
            seen << key;
        }
    };
    for (const QLocale::Language language : {QLocale::English, QLocale::German}) {
        SCOPED_TRACE(QLocale::languageToString(language).toStdString());
        orvanta::window::installTranslations(QLocale(language));
        // Each round makes a window of its own after the language is installed, and it is gone
        // before the next language comes.
        MainWindow w(m_desktop, m_files, settingsPath());
        QStringList menu;
        for (const QAction* a : w.playbackBarMenu()->actions())
            menu << a->text();
        // The menu and the dialog are checked apart, because the same letter may serve once in
        // each.
        expectApart(menu, "the Playback menu");
        auto* remote = w.findChild<QAction*>(QStringLiteral("remoteControl"));
        ASSERT_NE(remote, nullptr);
        remote->trigger();
        auto& dialog = part<QDialog>(w, "remoteControlDialog");
        QStringList texts;
        for (const QLabel* label : dialog.findChildren<QLabel*>())
            texts << label->text();
        for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
            texts << button->text();
        // Guards against a dialog whose labels and buttons were not found, in which nothing could
        // clash.
        EXPECT_GE(texts.size(), 5) << texts.join(u'|').toStdString();
        expectApart(texts, "the dialog");
        if (language == QLocale::German) {
            // The action's text carries the mnemonic and the dots, while the window title below
            // has neither.
            EXPECT_EQ(remote->text(), QStringLiteral("&Fernsteuerung..."));
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Fernsteuerung"));
            EXPECT_TRUE(texts.contains(QStringLiteral("&R\u00fcckmeldung an:"))) << texts.join(u'|').toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("Fernsteuerung: aus"))) << texts.join(u'|').toStdString();
        }
    }
}

} // namespace
