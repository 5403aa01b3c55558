// Undo and redo across the editors, with the whole program made by the
// start-up sequence and an in-process MIDI system as the instrument.
#include "AppServices.h"
#include "AppShell.h"
#include "InProcessMidiBackend.h"
#include "MessageDialog.h"
#include "MidiPort.h"
#include "ModalHost.h"
#include "MorvaneApplication.h"
#include "ProgramUnderTest.h"
#include "Settings.h"
#include "TAWMEdit.h"
#include "TFMEdit.h"
#include "TMainForm.h"
#include "TVoiceCommonEdit.h"
#include "UpDown.h"
#include "VoiceData.h"

#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <cstring>
#include <functional>

namespace morvane {

// Each test slot runs against a freshly started program: QTest calls init before and cleanup after
// every slot, so the voice, its history and the settings never carry from one test into the next.
class UndoTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // The store file lives in the temporary folder, and `midi` is passed in here empty and
        // used afterwards by the tests to watch what is sent and to answer requests.
        shell = test::startProgram(modal, dir, dir.filePath("store.ini"), "0", midi);
        // A short reply wait keeps requests that the in-process instrument never answers from
        // holding each test up.
        context().midiPort->setReplyWait(std::chrono::milliseconds(50));
        // Any message dialog is answered with its first button, so a modal shown during a test
        // returns at once instead of waiting for a click.
        modal.setAnswerer([](QDialog& dialog) {
            if (auto* message = qobject_cast<MessageDialog*>(&dialog))
                message->buttons().front()->click();
        });
        // Auto-send starts on: undoSendsOnlyWithAutoSend counts on undo sending a dump before it
        // turns auto-send off.
        context().settings->autoSend = true;
        // The main window and two editors are shown and exposed first, so that focus, key
        // sequences and clicks reach their widgets.
        for (QWidget* w : {static_cast<QWidget*>(context().MainForm), static_cast<QWidget*>(context().AWMEdit),
                           static_cast<QWidget*>(context().VoiceCommonEdit)}) {
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
    }
    void cleanup()
    {
        test::stopProgram(shell, dir, dir.filePath("store.ini"));
    }

    // Edits in two editors, then undo to the start and redo to the end,
    // with the whole voice checked at every step.
    void undoAndRedoWalkTheSteps()
    {
        // All five edits are checked through the AWM editor's own Undo action, including those
        // made in the common editor, so that window's action must follow the one shared history.
        QWidget& awm = *context().AWMEdit;
        QWidget& common = *context().VoiceCommonEdit;
        // Each pair holds the undo text expected after its edit: a typed box, a slider, a check
        // box clicked while focus is on another window, and two lists picked from.
        const std::vector<std::pair<QString, std::function<void()>>> edits{
            {"Undo Attack level", [&] { type(awm, "tfLevelAttack", "90"); }},
            {"Undo Pan", [&] { awm.findChild<QAbstractSlider*>("sbPan")->setSliderPosition(1); }},
            {"Undo Aftertouch AM", [&] { awm.setFocus(); common.findChild<QCheckBox*>("cbAftertouchAM")->click(); }},
            {"Undo Envelope type", [&] { choose(awm, "cbEnvType", 2); }},
            {"Undo Effect type", [&] { choose(common, "cbFXType", 5); }},
        };
        // Holds the voice before any edit and then after each one, so states[i] is the voice after
        // i edits; with five edits there are six states.
        std::vector<VoiceParameters> states{voice()};
        for (const auto& [undoText, edit] : edits) {
            edit();
            // Each edit must change the voice, or two neighbouring states would be equal and the
            // undo checks below could pass without anything being undone.
            QVERIFY2(!same(voice(), states.back()), qPrintable(undoText));
            states.push_back(voice());
            // The main menu's text carries an accelerator, so "Undo Pan" is expected there as
            // "&Undo Pan".
            QCOMPARE(action("Undo1")->text(), QString(undoText).replace("Undo ", "&Undo "));
            QCOMPARE(editorAction(awm, "Undo")->text(), undoText);
        }
        QVERIFY(!action("Redo1")->isEnabled());
        // With six states, i runs from 5 down to 1, and undo number k must bring back states[5 -
        // k], ending at the voice as it was before any edit.
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            action("Undo1")->trigger();
            QVERIFY(same(voice(), states[i - 1]));
        }
        QVERIFY(!action("Undo1")->isEnabled());
        // With everything undone, the attack level box must show its starting 127, which proves
        // the editor was refreshed and not only the voice.
        QCOMPARE(awm.findChild<QLineEdit*>("tfLevelAttack")->text(), QStringLiteral("127"));
        for (std::size_t i = 1; i < states.size(); ++i) {
            // Redo is driven by the shortcut on an editor window rather than the main menu,
            // stepping forward through states[1] to states[5].
            QTest::keySequence(&common, QKeySequence(Qt::CTRL | Qt::Key_Y));  // from an editor window
            QVERIFY(same(voice(), states[i]));
        }
        // Index 2 of the envelope list must be shown again after redo.
        QCOMPARE(awm.findChild<QComboBox*>("cbEnvType")->currentText(), QStringLiteral("Piano"));
    }

    // Six clicks on the LFO speed arrow take the value from 0 to 6 but must make a single history
    // step, and refreshing the editors afterwards must add none; one undo then returns the start.
    void aHeldUpDownIsOneStepAndARefreshNone()
    {
        QWidget& awm = *context().AWMEdit;
        const VoiceParameters start = voice();
        QToolButton* up = awm.findChild<UpDown*>("udLFOSpeed")->findChild<QToolButton*>("up");
        for (int i = 0; i < 6; ++i)
            QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(int(voice().elementA.lfoSpeed), 6);
        context().services->refreshEditors();
        QCOMPARE(history().steps(), std::size_t{1});
        action("Undo1")->trigger();
        QVERIFY(same(voice(), start));
    }

    // After "7" is typed, Ctrl+Z in the same box must undo the voice itself (detune back to 0) and
    // not only the line edit's own text.
    void boxUndoDoesNotSwallowTheWindows()
    {
        QWidget& awm = *context().AWMEdit;
        type(awm, "tfDetune", "7");
        QLineEdit* box = awm.findChild<QLineEdit*>("tfDetune");
        // The shortcut must be sent while this box holds focus, because that is the case under
        // test.
        QVERIFY(box->hasFocus());
        QTest::keySequence(box, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(int(voice().elementA.detune), 0);
        QCOMPARE(box->text(), QStringLiteral("0"));
    }

    void aFetchedVoiceIsAStepAndANewEditClearsRedo()
    {
        QWidget& awm = *context().AWMEdit;
        type(awm, "tfPitch", "5");
        const VoiceParameters edited = voice();
        // Any message of request size is answered with the dump of a zeroed voice named "Fetched
        // ", standing in for the instrument's reply to Get voice.
        midi->setOnSend([this](const std::vector<std::uint8_t>& message) {
            if (message.size() == kRequestSize) {
                VoiceParameters other{};
                VoiceData data(other);
                std::memcpy(other.common.name, "Fetched ", 8);
                const VoiceDump dump = data.encodeDump();
                midi->deliver({dump.begin(), dump.end()});
            }
        });
        awm.findChild<QPushButton*>("bGetVoice")->click();
        QCOMPARE(QByteArray(voice().common.name, 8), QByteArray("Fetched "));
        // The fetched voice is one history step of its own, which one undo takes back to the voice
        // as it was after the pitch edit.
        QCOMPARE(action("Undo1")->text(), QStringLiteral("&Undo Load voice"));
        action("Undo1")->trigger();
        QVERIFY(same(voice(), edited));
        QVERIFY(action("Redo1")->isEnabled());
        // A new edit after an undo clears what could be redone.
        type(awm, "tfDetune", "3");
        QVERIFY(!action("Redo1")->isEnabled());
    }

    // The FM and vector editors are made the first time they are shown, from
    // the main window's menu: then they show the voice as it is now, the
    // history and compare as the other windows do, and take part from then on.
    void anEditorMadeLaterShowsTheVoiceTheHistoryAndCompare()
    {
        // Neither editor exists until its menu item first shows it.
        QVERIFY(context().FMEdit.made() == nullptr);
        QVERIFY(context().VectorEdit.made() == nullptr);
        // A voice comes in whose FM feedback no new window shows by itself.
        context().voice->elementB.feedback = 5;
        // The feedback is set straight on the voice and announced as a load, so only a window made
        // afterwards that reads the current voice can show the value 5.
        context().services->voiceLoaded();
        context().services->refreshEditors();
        type(*context().AWMEdit, "tfDetune", "9");
        // Compare is switched on before the FM window exists, so the new window must take that
        // state up when it is made.
        action("Compare1")->trigger();
        const int feedback = 5;
        // This item makes and shows only the FM editor; the vector editor stays unmade.
        action("ElementB1")->trigger();
        QWidget* fm = context().FMEdit.made();
        QVERIFY(fm != nullptr && fm->isVisible());
        QVERIFY(context().VectorEdit.made() == nullptr);
        QCOMPARE(editorAction(*fm, "Undo")->text(), editorAction(*context().AWMEdit, "Undo")->text());
        QCOMPARE(fm->findChild<QLineEdit*>("tfFeedback")->text(), QString::number(feedback));
        QVERIFY(editorAction(*fm, "Compare")->isChecked());
        // Switching compare off from the main window must reach the window that was made later.
        action("Compare1")->trigger();
        QVERIFY(!editorAction(*fm, "Compare")->isChecked());
        // Undone from the new window, the edit goes in every window.
        QTest::keyClick(fm->findChild<QLineEdit*>("tfFeedback"), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(context().AWMEdit->findChild<QLineEdit*>("tfDetune")->text(), QString::number(context().voice->elementA.detune));
        QVERIFY(context().AWMEdit->findChild<QLineEdit*>("tfDetune")->text() != QStringLiteral("9"));
    }

    // A TG-33 voice's effect balance typed is one step named for it; undo
    // and redo bring back the whole voice, and compare shows the balance the
    // voice was loaded with.
    void aTg33EffectBalanceIsUndoneAndCompared()
    {
        // The fixture loads with the TG-33 layout and an effect balance of 96.
        context().MainForm->openFile(MORVANE_FIXTURES "/tg33-sp-pro33-voice.syx");
        const VoiceParameters loaded = voice();
        QCOMPARE(loaded.layout, DumpLayout::Tg33);
        QWidget& common = *context().VoiceCommonEdit;
        auto* balance = common.findChild<QLineEdit*>("tfFXBalance");
        QCOMPARE(balance->text(), QStringLiteral("96"));
        type(common, "tfFXBalance", "40");
        // The typed 40 must change only the effect balance: `same` compares every byte, so any
        // other change would fail here.
        VoiceParameters edited = loaded;
        edited.common.effectBalance = 40;
        QVERIFY(same(voice(), edited));
        QCOMPARE(action("Undo1")->text(), QStringLiteral("&Undo Effect balance"));

        // Compare shows the loaded 96 and disables the box while it is on; switching it off brings
        // back 40 and leaves the voice as edited.
        action("Compare1")->trigger();
        QCOMPARE(balance->text(), QStringLiteral("96"));
        QVERIFY(!balance->isEnabled());
        action("Compare1")->trigger();
        QCOMPARE(balance->text(), QStringLiteral("40"));
        QVERIFY(same(voice(), edited));

        // Undo restores the whole loaded voice, box included, and redo the whole edited one.
        action("Undo1")->trigger();
        QVERIFY(same(voice(), loaded));
        QCOMPARE(balance->text(), QStringLiteral("96"));
        action("Redo1")->trigger();
        QVERIFY(same(voice(), edited));
    }

    void undoSendsOnlyWithAutoSend()
    {
        type(*context().AWMEdit, "tfDetune", "9");
        // Sending is finished before each count, so that everything queued so far is already in
        // `sent()`.
        context().midiPort->finishSending();
        std::size_t sent = midi->sent().size();
        action("Undo1")->trigger();
        context().midiPort->finishSending();
        // With auto-send on, one undo sends exactly one message: the dump of the voice as it is
        // after the undo.
        QCOMPARE(midi->sent().size(), sent + 1);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(midi->sent().back().data()), int(kSyDumpSize)), dump());
        context().settings->autoSend = false;
        sent = midi->sent().size();
        // With auto-send off, redo still changes the voice back to detune 9 but sends nothing.
        action("Redo1")->trigger();
        context().midiPort->finishSending();
        QCOMPARE(int(voice().elementA.detune), 9);
        QCOMPARE(midi->sent().size(), sent);
    }

private:
    static MorvaneApplication* app() { return static_cast<MorvaneApplication*>(qApp); }
    const AppContext& context() const { return shell->context(); }
    VoiceParameters& voice() { return *context().voice; }
    const VoiceHistory& history() { return *context().services->history(); }
    QAction* action(const char* name) { return context().MainForm->findChild<QAction*>(name); }
    static QAction* editorAction(QWidget& editor, const char* name) { return editor.findChild<QAction*>(name); }
    // Compares the two whole structs byte for byte, so a change to any field makes them differ.
    static bool same(const VoiceParameters& a, const VoiceParameters& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
    QByteArray dump() const
    {
        const VoiceDump dump = context().voiceData->encodeDump();
        return QByteArray(reinterpret_cast<const char*>(dump.data()), int(dump.size()));
    }
    static void type(QWidget& window, const char* boxName, const QString& text)
    {
        auto* box = window.findChild<QLineEdit*>(boxName);
        // The window is made active and focus cleared and set again, so the box gets a fresh
        // focus-in; selecting all makes the typed text replace the old value instead of adding to
        // it.
        QApplication::setActiveWindow(&window);
        box->clearFocus();
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    static void choose(QWidget& window, const char* listName, int index)
    {
        auto* list = window.findChild<QComboBox*>(listName);
        // setCurrentIndex on its own does not emit `activated`, which Qt emits only for a user's
        // choice, so it is emitted by hand as a user's pick would.
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    // One folder for the whole test object; each init starts the program on the same store path
    // inside it.
    QTemporaryDir dir;
    ModalHost modal;
    std::unique_ptr<AppShell> shell;
    InProcessMidiBackend* midi = nullptr;
};

} // namespace morvane

int main(int argc, char** argv)
{
    // The application object is made before the test, so qApp is a MorvaneApplication, as app()
    // casts it.
    morvane::MorvaneApplication app(argc, argv);
    morvane::UndoTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "UndoTest.moc"
