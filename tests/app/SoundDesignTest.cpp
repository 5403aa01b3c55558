// The sound-design tools with the whole program made by the start-up
// sequence and an in-process MIDI system as the instrument: randomise, blend,
// compare with the loaded voice and the test note.
#include "AppServices.h"
#include "AppShell.h"
#include "InProcessMidiBackend.h"
#include "InstrumentLink.h"
#include "ManualClock.h"
#include "MessageDialog.h"
#include "MidiPort.h"
#include "ModalHost.h"
#include "MorvaneApplication.h"
#include "ProgramUnderTest.h"
#include "Settings.h"
#include "SoundDesignDialogs.h"
#include "TestNote.h"
#include "TAWMEdit.h"
#include "TMainForm.h"
#include "VoiceData.h"
#include "VoiceFields.h"
#include "VoiceFile.h"
#include "VoiceLibrary.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QComboBox>
#include <QDir>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <functional>

namespace morvane {

// init starts the whole program before each test function and cleanup stops it, so every test
// begins from a freshly started program, with its voice copied into start.
class SoundDesignTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        {
            // The clock moves only when a test moves it: at the cable's pace
            // every dump after the first would wait for it.
            QSettings stored(dir.filePath("store.ini"), QSettings::IniFormat);
            stored.setValue("Wire rate", "0");
        }
        // The note-on 0x93 checked below shows that the program runs on channel 3; the clock's
        // current time is passed in as well.
        shell = test::startProgram(modal, dir, dir.filePath("store.ini"), "3", midi, clock.now());
        // With auto-send on, every change to the voice goes to the instrument, so lastSent can be
        // compared with the current dump.
        context().settings->autoSend = true;
        // Both windows must be shown and exposed before the tests send keys or clicks to them.
        for (QWidget* w : {static_cast<QWidget*>(context().MainForm), static_cast<QWidget*>(context().AWMEdit)}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        // The voice before any step; undo must bring back exactly these bytes.
        start = voice();
    }
    void cleanup()
    {
        // The answerer is dropped, so no lambda of a finished test, which may hold references to
        // that test's locals, answers a dialog while the program stops.
        modal.setAnswerer({});
        test::stopProgram(shell, dir, dir.filePath("store.ini"));
    }

    void randomiseIsOneStepSentInRangeAndKeepsTheName()
    {
        // Answers the randomise dialog: the full amount, with element B left out.
        modal.setAnswerer([](QDialog& dialog) {
            dialog.findChild<QSpinBox*>("seAmount")->setValue(100);
            dialog.findChild<QCheckBox*>("cbElementB")->setChecked(false);
            ok(dialog);
        });
        action("Randomise1")->trigger();
        QVERIFY(!same(voice(), start));
        QCOMPARE(QByteArray(voice().common.name, 8), QByteArray(start.common.name, 8));
        QVERIFY(same(voice().elementB, start.elementB));  // a part left out
        // An empty name means every field is within its range.
        QCOMPARE(QString::fromStdString(findFieldOutOfRange(voice())), QString());
        QCOMPARE(action("Undo1")->text(), QStringLiteral("&Undo Randomise"));
        // Pushes out the queued MIDI, so the in-process backend holds the dump.
        context().midiPort->finishSending();
        QCOMPARE(lastSent().mid(4), dump().mid(4));  // after the channel byte
        action("Undo1")->trigger();
        QVERIFY(same(voice(), start));
        // One undo brings the start voice back and leaves nothing more to undo, so randomising was
        // a single step.
        QVERIFY(!action("Undo1")->isEnabled());
    }

    void blendTakesAFileOrALibraryVoiceAsOneStep()
    {
        // A second voice named Other, with element A at level 100, is written to a file and also
        // appended to the library, so both sources offer the same voice.
        VoiceParameters other{};
        VoiceData otherData(other);
        std::memcpy(other.common.name, "Other   ", 8);
        other.elementA.level = 100;
        other.levelVectorSpeed = other.detuneVectorSpeed = 8;
        const QString file = dir.filePath("other.syx");
        QVERIFY(writeVoiceFile(file.toStdString(), otherData));
        QVERIFY(context().library->appendRecord(1, otherData).ok());

        struct Case {
            const char* source;
            int mix;
            int level;
        } cases[] = {{"rbFile", 100, 100}, {"rbLibrary", 100, 100}, {"rbFile", 50, 50}};
        for (const Case& c : cases) {
            modal.setAnswerer([&](QDialog& dialog) {
                dialog.findChild<QLineEdit*>("edFile")->setText(file);
                dialog.findChild<QRadioButton*>(c.source)->setChecked(true);
                dialog.findChild<QSpinBox*>("seMix")->setValue(c.mix);
                ok(dialog);
            });
            action("Blend1")->trigger();
            QCOMPARE(int(voice().elementA.level), c.level);
            QCOMPARE(QByteArray(voice().common.name, 8), c.mix > 50 ? QByteArray("Other   ") : QByteArray(start.common.name, 8));
            QCOMPARE(action("Undo1")->text(), QStringLiteral("&Undo Blend"));
            action("Undo1")->trigger();
            // Each blend is undone, so the next case starts again from the start voice.
            QVERIFY2(same(voice(), start), c.source);
        }

        // A missing file, a folder, an empty box and a library voice that
        // another program renamed while the dialog was open: each is said,
        // the dialog comes back with what was chosen (the mix too), and
        // nothing changes once it is cancelled.
        QVERIFY(QDir(dir.path()).mkdir("folder.syx"));
        const struct {
            const char* source;
            QString file;
            const char* said;
        } refused[] = {{"rbFile", dir.filePath("missing.syx"), "missing.syx: there is no such file"},
                       {"rbFile", dir.filePath("folder.syx"), "not a regular file"},
                       {"rbFile", QString(), "Choose a voice file"},
                       {"rbLibrary", file, "\"Other\" is no longer where it was"}};
        for (const auto& r : refused) {
            QString shown;
            // How many times the blend dialog opened; its second opening is the dialog coming back
            // after the message.
            int blendShown = 0;
            int mixShownAgain = -1;
            modal.setAnswerer([&](QDialog& dialog) {
                // The message about the refused source is read and closed first.
                if (auto* message = qobject_cast<QMessageBox*>(&dialog)) {
                    shown = message->text();
                    message->accept();
                    return;
                }
                // On its second showing the dialog must still hold the mix of 37 set the first
                // time; the value is read and the dialog is cancelled.
                if (++blendShown == 2) {
                    mixShownAgain = dialog.findChild<QSpinBox*>("seMix")->value();
                    dialog.reject();
                    return;
                }
                dialog.findChild<QRadioButton*>(r.source)->setChecked(true);
                dialog.findChild<QLineEdit*>("edFile")->setText(r.file);
                dialog.findChild<QSpinBox*>("seMix")->setValue(37);
                // A second VoiceLibrary on the same path renames record 0 while the dialog is
                // open, so the program finds that the chosen voice has changed.
                if (QLatin1String(r.source) == QLatin1String("rbLibrary")) {
                    VoiceLibrary anotherProgram(context().library->path());
                    QVERIFY(anotherProgram.renameRecord(0, "Renamed"));
                }
                ok(dialog);
            });
            action("Blend1")->trigger();
            QVERIFY2(shown.contains(r.said), qPrintable(shown));
            QCOMPARE(blendShown, 2);
            QCOMPARE(mixShownAgain, 37);
            QVERIFY(same(voice(), start));
            // The cancelled dialog added no step, so undo stays disabled.
            QVERIFY(!action("Undo1")->isEnabled());
        }
    }

    // Compare shows and sends the loaded voice read-only, then gives the
    // edited voice back; it adds no step, and undo ends it.
    void compareRoundTrip()
    {
        VoiceParameters loaded{};
        VoiceData loadedData(loaded);
        std::memcpy(loaded.common.name, "Loaded  ", 8);
        loaded.elementA.pitch = -3;
        const QString file = dir.filePath("loaded.syx");
        QVERIFY(writeVoiceFile(file.toStdString(), loadedData));
        QVERIFY(readVoiceFile(file.toStdString(), loadedData) == VoiceFileResult::Loaded);  // as the program reads it
        services().loadVoiceFile(file);
        services().refreshEditors();
        QWidget& awm = *context().AWMEdit;
        auto* pitch = awm.findChild<QLineEdit*>("tfPitch");
        // Types 5 into the pitch field and tabs out, so the edit is taken as a step.
        QApplication::setActiveWindow(&awm);
        pitch->setFocus();
        pitch->selectAll();
        QTest::keyClicks(pitch, "5");
        QTest::keyClick(pitch, Qt::Key_Tab);
        const VoiceParameters edited = voice();
        QCOMPARE(int(edited.elementA.pitch), 5);
        // The step count and the caption are kept, to show that comparing adds no step and gives
        // the caption back.
        const std::size_t steps = services().history()->steps();
        const QString caption = awm.windowTitle();

        // Ctrl+K starts comparing.
        QTest::keySequence(&awm, QKeySequence(Qt::CTRL | Qt::Key_K));
        QVERIFY(services().comparing());
        QVERIFY(same(voice(), loaded));
        QVERIFY(action("Compare1")->isChecked());
        QVERIFY(awm.windowTitle().contains("comparing"));
        // While comparing, the field shows the loaded pitch of -3 and takes no input.
        QVERIFY(!pitch->isEnabled());
        QCOMPARE(pitch->text(), QStringLiteral("-3"));
        context().midiPort->finishSending();
        QCOMPARE(lastSent().mid(4), dump().mid(4));

        // Triggering the checked action again ends comparing and sends the edited voice.
        action("Compare1")->trigger();
        QVERIFY(!services().comparing());
        QVERIFY(same(voice(), edited));
        QVERIFY(pitch->isEnabled());
        QCOMPARE(awm.windowTitle(), caption);
        QCOMPARE(services().history()->steps(), steps);
        context().midiPort->finishSending();
        QCOMPARE(lastSent().mid(4), dump().mid(4));

        // This time comparing starts from the editor's button.
        awm.findChild<QPushButton*>("bCompare")->click();
        QVERIFY(services().comparing());
        // Undo while comparing ends the comparison and undoes the pitch edit.
        action("Undo1")->trigger();
        QVERIFY(!services().comparing());
        QVERIFY(same(voice(), loaded));  // the step before the edit: the loaded voice
        QVERIFY(!awm.findChild<QAction*>("Compare")->isChecked());
    }

    // The test note: note-on, then note-off once its length has passed by
    // the clock; held, until released; a second start ends the first note.
    // The options are kept.
    void testNoteOnTheProgramsChannel()
    {
        modal.setAnswerer([](QDialog& dialog) {
            dialog.findChild<QSpinBox*>("seKey")->setValue(64);
            dialog.findChild<QSpinBox*>("seVelocity")->setValue(90);
            dialog.findChild<QSpinBox*>("seLength")->setValue(100);
            ok(dialog);
        });
        action("TestNoteOptions1")->trigger();
        QCOMPARE(context().settings->testNoteKey, 64);
        QCOMPARE(context().settings->testNoteLength, 100);
        // In MIDI, the status bytes 0x93 and 0x83 are note-on and note-off with channel 3 in their
        // low four bits; the note-off uses velocity 64.
        const std::vector<std::uint8_t> on{0x93, 64, 90}, off{0x83, 64, 64};

        QWidget& awm = *context().AWMEdit;
        QApplication::setActiveWindow(&awm);
        QTest::keySequence(&awm, QKeySequence(Qt::CTRL | Qt::Key_T));
        context().midiPort->finishSending();
        QCOMPARE(notes().size(), std::size_t{1});
        QCOMPARE(notes()[0], on);
        // The note's timer wakes it to look at the clock: not yet.
        QSignalSpy looked(&services().link().testNote(), &TestNote::looked);
        // 99 of the 100 milliseconds: once the note has looked, there is still only the note-on.
        clock.advance(std::chrono::milliseconds(99));
        QVERIFY(looked.wait(2000));
        context().midiPort->finishSending();
        QCOMPARE(notes().size(), std::size_t{1});
        // The last millisecond reaches the length, and the note-off follows.
        clock.advance(std::chrono::milliseconds(1));
        QTRY_COMPARE_WITH_TIMEOUT(notes().size(), std::size_t{2}, 2000);
        QCOMPARE(notes()[1], off);

        // Held past its length it still sounds; released then, it ends at once.
        auto* play = awm.findChild<QPushButton*>("bPlay");
        // Pressing sends the third message, a note-on; 300 ms later, well past the length, there
        // is still no note-off.
        QTest::mousePress(play, Qt::LeftButton);
        looked.clear();
        clock.advance(std::chrono::milliseconds(300));
        QVERIFY(looked.wait(2000));
        context().midiPort->finishSending();
        QCOMPARE(notes().size(), std::size_t{3});
        QTest::mouseRelease(play, Qt::LeftButton);
        context().midiPort->finishSending();
        // Releasing ends the note at once, as the fourth message.
        QCOMPARE(notes().size(), std::size_t{4});
        QCOMPARE(notes()[3], off);

        // The first trigger sends note-on (index 4); the second sends note-off (index 5) and then
        // note-on again (index 6), making seven messages.
        action("PlayTestNote1")->trigger();
        action("PlayTestNote1")->trigger();  // ends the first before it starts again
        context().midiPort->finishSending();
        QCOMPARE(notes().size(), std::size_t{7});
        QCOMPARE(notes()[5], off);
        QCOMPARE(notes()[6], on);
        // After 100 ms the second note ends by itself, making eight.
        clock.advance(std::chrono::milliseconds(100));
        QTRY_COMPARE_WITH_TIMEOUT(notes().size(), std::size_t{8}, 2000);
    }

private:
    // The short channel messages the instrument got, in order.
    std::vector<std::vector<std::uint8_t>> notes() const
    {
        // Only three-byte messages are kept, which leaves out the longer voice dumps that
        // auto-send produces.
        std::vector<std::vector<std::uint8_t>> found;
        for (const std::vector<std::uint8_t>& message : midi->sent())
            if (message.size() == 3)
                found.push_back(message);
        return found;
    }
    AppServices& services() { return *context().services; }
    static MorvaneApplication* app() { return static_cast<MorvaneApplication*>(qApp); }
    const AppContext& context() const { return shell->context(); }
    VoiceParameters& voice() { return *context().voice; }
    QAction* action(const char* name) { return context().MainForm->findChild<QAction*>(name); }
    template <typename T>
    static bool same(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    // Clicks OK in the dialog's button box named "buttons", as a user would.
    static void ok(QDialog& dialog) { dialog.findChild<QDialogButtonBox*>("buttons")->button(QDialogButtonBox::Ok)->click(); }
    QByteArray dump() const
    {
        // The dump the program would send for the current voice, for comparison with what the
        // instrument received.
        const VoiceDump dump = context().voiceData->encodeDump();
        return QByteArray(reinterpret_cast<const char*>(dump.data()), int(dump.size()));
    }
    QByteArray lastSent() const
    {
        const std::vector<std::vector<std::uint8_t>> sent = midi->sent();
        // Nothing sent yet gives an empty array, which differs from any dump.
        if (sent.empty())
            return {};
        return QByteArray(reinterpret_cast<const char*>(sent.back().data()), int(sent.back().size()));
    }

    QTemporaryDir dir;
    // Time moves only through advance, so note lengths are checked without real waiting.
    test::ManualClock clock;
    // Each modal dialog is passed to the answerer the test has set.
    ModalHost modal;
    std::unique_ptr<AppShell> shell;
    // The in-process instrument; sent() returns every message it received, in order.
    InProcessMidiBackend* midi = nullptr;
    VoiceParameters start{};
};

} // namespace morvane

int main(int argc, char** argv)
{
    // The application object is made before the test object and before qExec, because the widgets
    // the tests build need it; app() casts qApp back to this type.
    morvane::MorvaneApplication app(argc, argv);
    morvane::SoundDesignTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SoundDesignTest.moc"
