// The main window driven as a user drives it, with the whole program made by
// the start-up sequence around it: an in-process MIDI system stands in for
// the instrument, and the test answers every dialog.
#include "AppServices.h"
#include "AppShell.h"
#include "HelpWindow.h"
#include "InProcessMidiBackend.h"
#include "LibraryBrowser.h"
#include "MessageDialogs.h"
#include "MidiPort.h"
#include "Multi.h"
#include "ModalHost.h"
#include "MorvaneApplication.h"
#include "ProgramUnderTest.h"
#include "Settings.h"
#include "TAWMEdit.h"
#include "TFMEdit.h"
#include "TFindInstrument.h"
#include "TMainForm.h"
#include "TBankEdit.h"
#include "TMultiEdit.h"
#include "TSetDevices.h"
#include "TVectorEdit.h"
#include "TVoiceCommonEdit.h"
#include "VoiceBank.h"
#include "VoiceConversion.h"
#include "VoiceData.h"
#include "VoiceFile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QListView>
#include <QRadioButton>
#include <QMessageBox>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>

#include <QMessageBox>

#include <cstring>
#include <fstream>
#include <optional>
#include <thread>

#include <sys/stat.h>

namespace morvane {

// Counts the paint events that reach the object it is installed on.
// getVoiceKeepsTheWindowsPainting uses it to show that the main window went on painting while Get
// voice waited for the reply.
struct PaintCounter : QObject {
    // Reset by the test just before the wait begins and read from a timer during it.
    int count = 0;
    // Returning false lets each paint event go on to the widget. Returning true would swallow it,
    // and the window would stop painting.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// Each test slot runs against a whole program that init starts and cleanup stops. Every modal
// dialog passes through the answerer that init installs: its title goes into `shown`, and the
// dialog is then closed or handed to the per-test `answer`.
class MainFormTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls init before every test function, so each test begins with a fresh program,
    // store file and answerer. startProgram also sets `midi`, the in-process backend that the
    // tests read from and drive.
    void init()
    {
        shell = test::startProgram(modal, dir, storePath(), "5", midi);
        // A short reply wait lets an unanswered Get voice give up quickly, so "No data" appears
        // within the test. Tests that need a reply, or that must show no wait happens, raise this
        // to an hour.
        context().midiPort->setReplyWait(std::chrono::milliseconds(50));
        shown.clear();
        // Message dialogs are dismissed with their first button. Any other dialog goes to `answer`
        // when one is set. In both cases the title is recorded first, so tests can compare the
        // exact sequence of dialogs shown.
        modal.setAnswerer([this](QDialog& dialog) {
            shown << dialog.windowTitle();
            if (auto* message = qobject_cast<MessageDialog*>(&dialog))
                message->buttons().front()->click();
            else if (answer)
                answer(dialog);
        });
        // Cleared because a previous test's lambda may capture that test's locals by reference;
        // calling it now would touch dead stack data.
        answer = nullptr;
        // The window must be exposed before key clicks, focus and activation behave as they would
        // for a user.
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
    }
    // Runs after every test function, and also after a failed one, so the next init always starts
    // from a stopped program.
    void cleanup()
    {
        test::stopProgram(shell, dir, storePath());
    }

    // Quitting with work that would be lost asks first, naming it; Enter and
    // Escape keep the program open, Discard ends it, Save asks where to keep
    // the voice and ends once it is kept. Without such work Exit ends at once.
    void quittingAsksBeforeLosingWork_data()
    {
        QTest::addColumn<QString>("work");     // voice, bank, multi or none
        QTest::addColumn<QString>("reply");    // how the question is answered
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing unsaved") << "none" << "" << true;
        QTest::newRow("voice, Enter") << "voice" << "enter" << false;
        QTest::newRow("voice, Escape") << "voice" << "escape" << false;
        QTest::newRow("voice, Discard") << "voice" << "discard" << true;
        QTest::newRow("voice, Save") << "voice" << "save" << true;
        // The reply starts with "save", so Save is clicked. The file dialog that follows is then
        // rejected, because the reply is not exactly "save", and the program must stay open.
        QTest::newRow("voice, Save then no file") << "voice" << "save, cancel" << false;
        QTest::newRow("bank, Cancel") << "bank" << "cancel" << false;
        QTest::newRow("bank, Discard") << "bank" << "discard" << true;
        QTest::newRow("multi, Discard") << "multi" << "discard" << true;
    }
    void quittingAsksBeforeLosingWork()
    {
        QFETCH(QString, work);
        QFETCH(QString, reply);
        QFETCH(bool, ends);
        // Precondition: the fresh program has nothing unsaved. Otherwise the "none" row would be
        // asked a question.
        QVERIFY(form().unsavedWork().isEmpty());
        // Typing the name and pressing Return commits the edit, which makes the voice unsaved
        // work.
        if (work == "voice") {
            context().VoiceCommonEdit->window()->show();
            auto* name = context().VoiceCommonEdit->findChild<QLineEdit*>("tfVoiceName");
            name->selectAll();
            QTest::keyClicks(name, "Kept");
            QTest::keyClick(name, Qt::Key_Return);
        } else if (work == "bank") {
            // Putting the voice into slot 3 changes the bank, which counts as unsaved bank work.
            form().bankEdit().selectSlot(3);
            form().bankEdit().PutVoiceClick();
        } else if (work == "multi") {
            // Part 2's volume is set to 12 and the multi loaded back under the name "Change", so
            // the multi differs from what was last kept.
            Multi changed = form().multiEdit().multi();
            changed.parts[2][PartField::Volume] = 12;
            form().multiEdit().loadMulti(changed, "Change");
        }
        // A raw copy of the voice, compared after the quit, shows that neither the question nor a
        // save altered it.
        const VoiceParameters before = *context().voice;
        QString asked;
        const QString saveTo = dir.filePath("kept.syx");
        // Removed first, so that its existence afterwards proves the Save answer really wrote the
        // file.
        QFile::remove(saveTo);
        // A file dialog only appears after Save was clicked. It receives the path for "save" and
        // is rejected for every other reply, which covers the "save, cancel" row.
        answer = [&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                if (reply != "save") {
                    files->reject();
                    return;
                }
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                QVERIFY(name);
                name->setText(saveTo);
                QTest::keyClick(name, Qt::Key_Return);
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            QVERIFY(box);
            // Only the program's own quit question may appear here. Any other box fails the test.
            QCOMPARE(box->objectName(), QStringLiteral("QuitQuestion"));
            asked = box->text();
            // Enter and Escape exercise the box's default and escape buttons. The data expects
            // neither of them to end the program.
            if (reply == "enter" || reply == "escape") {
                QTest::keyClick(box, reply == "enter" ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            // "save" and "save, cancel" click Save, "discard" clicks Discard, and "cancel" falls
            // through to Cancel.
            const auto button = reply.startsWith("save") ? QMessageBox::Save
                                : reply == "discard"     ? QMessageBox::Discard
                                                         : QMessageBox::Cancel;
            box->button(button)->click();
        };
        // Ctrl+Q from the window last worked in.
        QWidget* last = work == "bank"    ? static_cast<QWidget*>(&form().bankEdit())
                        : work == "multi" ? static_cast<QWidget*>(&form().multiEdit())
                        : work == "voice" ? context().VoiceCommonEdit->window()
                                          : static_cast<QWidget*>(&form());
        // The shortcut must arrive in the window where the work was done. The window is therefore
        // activated and waited for first.
        last->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(last));
        // The key goes to the focused child when there is one, as a real key press would, or else
        // to the window itself.
        QTest::keyClick(last->focusWidget() ? last->focusWidget() : last, Qt::Key_Q, Qt::ControlModifier);
        // The main window stays visible exactly when the quit was refused.
        QCOMPARE(form().isVisible(), !ends);
        if (ends) {
            // The end asked the program's loop to stop: it runs once and
            // stops, as it would (the dialogs of the next case need it).
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            // exec returns at once through the queued quit, which clears the quit request left by
            // the ended program before the next data row runs.
            QCoreApplication::exec();
        }
        // With nothing unsaved, Exit ends the program without asking, so no question text was
        // captured.
        if (work == "none") {
            QVERIFY(asked.isEmpty());
            return;
        }
        const QString named = work == "voice" ? QStringLiteral("the edited voice \"Kept\"")
                              : work == "bank" ? QStringLiteral("the changed bank")
                                               : QStringLiteral("the changed multi");
        QVERIFY2(asked.contains(named), qPrintable(asked));
        // The work is there as it was, kept or not.
        QCOMPARE(std::memcmp(&before, context().voice, sizeof before), 0);
        // For "save, cancel" the file dialog was rejected, so no file may exist.
        QCOMPARE(QFile::exists(saveTo), reply == "save");
        // A completed save leaves nothing unsaved, even though the program has ended.
        if (reply == "save")
            QVERIFY(form().unsavedWork().isEmpty());
    }

    // An editor placed partly off the screen's free area opens on it.
    void editorsOpenWhollyOnTheScreen()
    {
        // Each entry pairs the object name of the menu action that shows an editor with that
        // editor's top-level window.
        const std::pair<const char*, QWidget*> editors[] = {
            {"ElementA1", context().AWMEdit.get()->window()},
            {"Vector1", context().VectorEdit.get()->window()},
            {"Multi1", &form().multiEdit()},
            {"BankWindow1", &form().bankEdit()},
        };
        for (const auto& [item, editor] : editors) {
            triggerMenu(item);
            QVERIFY(editor->isVisible());
            const QRect free = editor->screen()->availableGeometry();
            // Moves the window so that only a 40 by 30 pixel corner stays inside the free area.
            editor->move(free.right() - 40, free.bottom() - 30);
            // The editor is hidden and then reopened through the menu, because its placement is
            // corrected as it opens.
            editor->hide();
            triggerMenu(item);
            // Wholly, or from the left edge where it is wider than the screen.
            const QRect frame = editor->frameGeometry();
            // Vertically the frame must lie wholly in the free area.
            QVERIFY2(frame.top() >= free.top() && frame.bottom() <= free.bottom(), item);
            // Horizontally a frame wider than the free area must start at its left edge. Otherwise
            // it must fit between both edges.
            QVERIFY2(frame.width() > free.width() ? frame.left() == free.left()
                                                  : frame.left() >= free.left() && frame.right() <= free.right(),
                     item);
        }
    }

    void savedVoiceLoadsBackIdentical()
    {
        // Exactly eight characters are copied, filling the name field without a terminator.
        std::memcpy(context().voice->common.name, "SavedOne", 8);
        context().voice->common.attack = -20;
        context().voice->levelVector.abPosition[3] = 40;  // vectors that move keep their first step
        context().voice->detuneVector.cdPosition[1] = 20;
        // The encoded dump before saving is the reference that the reloaded voice must reproduce
        // byte for byte.
        const QByteArray before = dump();
        // The path is typed with no extension. The save must add ".SYX", which the next lines look
        // for.
        answerFileDialog(dir.filePath("saved"));  // no extension typed
        form().Save1Click();
        const QString path = dir.filePath("saved.SYX");
        QVERIFY(QFile::exists(path));
        QCOMPARE(QFileInfo(path).size(), 592);

        // Zeroing the voice makes sure every value seen after the load came from the file.
        resetVoice();
        answerFileDialog(path);
        form().Open1Click();
        QCOMPARE(dump(), before);
        QCOMPARE(context().VoiceCommonEdit->findChild<QLineEdit*>("tfVoiceName")->text(), QStringLiteral("SavedOne"));
        // The slider shows 62 minus the A/B position, so the stored 40 at step 3 appears as 22 on
        // TrackBar4.
        QCOMPARE(context().VectorEdit->findChild<QSlider*>("TrackBar4")->value(), 62 - 40);
    }

    void loadingSendsEvenWithAutoSendOffAndBadFilesChangeNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("says");   // below the fixed words of a refusal
        QByteArray good = validFile();
        // A well-formed frame of 601 bytes: F0, the other maker's byte 0x41, filler, and F7 at
        // index 600. It is refused for its maker, not for its framing.
        QByteArray otherMaker(601, '\x10');
        otherMaker[0] = '\xF0';
        otherMaker[1] = '\x41';
        otherMaker[600] = '\xF7';
        QByteArray unknownId = good;
        // Ten bytes from offset 6 are overwritten with text the program does not know. The framing
        // stays whole, but the voice identifier no longer matches.
        unknownId.replace(6, 10, "XY  9999ZZ");
        QFile multi(QDir(MORVANE_FIXTURES).filePath("tg33-multi-init-from-editor.syx"));
        QVERIFY(multi.open(QIODevice::ReadOnly));
        QTest::newRow("a voice dump") << good << true << "";
        // Bytes before the first F0 are skipped, so the file is still read as a valid voice.
        QTest::newRow("bytes before the F0") << (QByteArray("junk\x01\x02") + good) << true << "";
        QTest::newRow("no F0") << QByteArray("no dump here\xF7") << false << "it is not a System Exclusive file";
        // Keeping 591 bytes drops the closing F7 from the valid dump.
        QTest::newRow("not ending in F7") << good.left(591) << false << "a voice dump cut short";
        // Correctly framed, but far too short to hold a voice.
        QTest::newRow("F0 to F7 but too short") << QByteArray("\xF0\x43\x00\x7E\xF7", 5) << false
                                                << "not a voice";
        QTest::newRow("another maker's message") << otherMaker << false << "another maker's message (0x41)";
        QTest::newRow("an unknown identifier") << unknownId << false << "not a voice";
        // A real multi dump. It must be refused with a pointer to the multi editor.
        QTest::newRow("a multi") << multi.readAll() << false << "Open it in the multi editor";
    }
    void loadingSendsEvenWithAutoSendOffAndBadFilesChangeNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, valid);
        const QString path = dir.filePath("in.syx");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
        // Auto send is off, yet a valid load must still send the voice. A refused file must send
        // nothing.
        context().settings->autoSend = false;
        const std::size_t sent = midi->sent().size();
        // Every byte of the voice is set to a known pattern and copied, so that even a partial
        // read of a bad file would show in the comparison.
        givePreviousVoice();
        const QByteArray before = rawVoice();

        answerFileDialog(path);
        form().Open1Click();
        // Waits until the port has sent what was queued, so that the count of sent messages is
        // final.
        context().midiPort->finishSending();
        const QString shownName = context().VoiceCommonEdit->findChild<QLineEdit*>("tfVoiceName")->text();
        if (valid) {
            QCOMPARE(midi->sent().size(), sent + 1);
            // The voice name sits at bytes 19 to 26 of the sent dump. It must be validFile's
            // "FileVox ".
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(&midi->sent().back()[19]), 8), QByteArray("FileVox "));
            QCOMPARE(shownName, QStringLiteral("FileVox "));
            QVERIFY(!shown.contains("Invalid file"));
        } else {
            QVERIFY(shown.contains("Invalid file"));
            QFETCH(QString, says);
            const QString cause = context().InvFile->tfCause->text();
            // A refusal's cause starts with the file's name and a colon, then names the specific
            // reason from the data row.
            QVERIFY2(cause.startsWith("in.syx: ") && cause.contains(says), qPrintable(cause));
            QCOMPARE(midi->sent().size(), sent);
            QCOMPARE(rawVoice(), before);
            // The editors still show the name that givePreviousVoice set.
            QCOMPARE(shownName, QStringLiteral("Previous"));
        }
    }

    // A file that went away since it was listed (a recent file) is named
    // missing, in the system's words.
    void aMissingFileIsSaidToBeMissing()
    {
        // openFile is called directly with a path that was never created, as happens when a recent
        // file has been removed.
        form().openFile(dir.filePath("gone.syx"));
        QVERIFY(shown.contains("Invalid file"));
        // The whole cause is compared: the file name, then the system's wording for a missing
        // file.
        QCOMPARE(context().InvFile->tfCause->text(), QStringLiteral("gone.syx: there is no such file."));
    }

    // The real bank saved as 64 single dumps with another maker's message
    // after them: Load voice takes the first, and the window's foot says
    // what else the file holds and how to have it all.
    void loadingAFileOfManyVoicesLoadsTheFirstAndSaysTheRest()
    {
        // Reads the bank fixture. Any fault means the fixture is absent or damaged rather than the
        // program being wrong.
        const BankRead bank = readVoiceBankFile(QDir(MORVANE_FIXTURES).filePath("tg33-bank-backup.syx").toStdString());
        QVERIFY2(bank.faults.empty(), "missing test data");
        QByteArray bytes;
        // Each slot of the bank is encoded as its own single-voice dump on channel 0 and appended,
        // giving a file of kBankVoices single dumps.
        for (int slot = 0; slot < kBankVoices; ++slot) {
            const std::vector<std::uint8_t> one = bank.bank.voiceDump(slot, 0);
            bytes.append(reinterpret_cast<const char*>(one.data()), int(one.size()));
        }
        // A short message with another maker's header is appended. It becomes the message that the
        // notice reports as not a voice.
        bytes.append("\xF0\x41\x10\x42\xF7", 5);
        const QString path = dir.filePath("many.syx");
        writeFile(path, bytes);
        givePreviousVoice();
        answerFileDialog(path);
        form().Open1Click();
        QVERIFY(!shown.contains("Invalid file"));
        QCOMPARE(context().VoiceCommonEdit->findChild<QLineEdit*>("tfVoiceName")->text(), QStringLiteral("WispaRev"));
        // The first voice keeps the bank's TG-33 layout; it is not converted on load.
        QCOMPARE(context().voice->layout, DumpLayout::Tg33);
        const QString notice = form().findChild<QLabel*>("Notice")->text();
        QVERIFY2(notice.contains(QStringLiteral("Loaded the first voice of many.syx; it holds 63 more. One of its "
                                                "messages is not a voice. File > Import voices adds them all to the "
                                                "library.")),
                 qPrintable(notice));
    }

    // Names that are not regular files are refused like any bad file; the
    // program goes on.
    void loadingAFolderOrAPipeIsAnInvalidFile()
    {
        // A directory and a named pipe both carry the .syx extension, so the extension alone
        // cannot mark them as bad.
        QVERIFY(QDir(dir.path()).mkdir("folder.syx"));
        const QString fifo = dir.filePath("pipe.syx");
        // Opening a FIFO for reading waits until a writer appears. The loop finishing shows the
        // load refused the pipe instead of reading it.
        QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
        givePreviousVoice();
        const QByteArray before = rawVoice();
        for (const QString& path : {dir.filePath("folder.syx"), fifo}) {
            shown.clear();
            // The service is called directly, with no file dialog, so the only dialog expected is
            // the refusal.
            context().services->loadVoiceFile(path);
            QCOMPARE(shown, QStringList{"Invalid file"});
            QCOMPARE(rawVoice(), before);
        }
    }

    void saveErrorIsReportedAndNothingIsLeft()
    {
        // The target folder does not exist, so writing must fail.
        context().services->saveVoiceFile(dir.filePath("no-folder/x.SYX"));
        QCOMPARE(shown, QStringList{"Save error"});
        // A failed save must not create the folder or leave any partial file behind.
        QVERIFY(!QFileInfo::exists(dir.filePath("no-folder")));
    }

    // "Save voice" offers the voice's own layout first; the other one
    // converts the file, not the voice, and says what changed.
    void saveVoiceWritesTheChosenLayout()
    {
        // Loads a real TG-33 voice through the service, so that the save offers that layout first.
        const QString real = QDir(MORVANE_FIXTURES).filePath("tg33-sp-pro33-voice.syx");
        QVERIFY2(context().services->loadVoiceFile(real), "missing test data");
        const VoiceParameters loaded = *context().voice;
        QCOMPARE(loaded.layout, DumpLayout::Tg33);
        struct Case {
            const char* filter;  // empty: as offered
            DumpLayout layout;
        };
        for (const Case c : {Case{"", DumpLayout::Tg33}, Case{"SY-22/SY-35 voice files (*.SYX *.syx)", DumpLayout::Sy}}) {
            // The layout number goes into the file name, so the two cases write separate files.
            const QString path = dir.filePath(QStringLiteral("saved-%1.syx").arg(int(c.layout)));
            QString offered;
            answer = [&](QDialog& dialog) {
                auto* files = qobject_cast<QFileDialog*>(&dialog);
                QVERIFY(files);
                // The filter offered is read before the answer changes it. Both cases must have
                // been offered the voice's own layout.
                offered = files->selectedNameFilter();
                // An empty filter string means the offered filter is kept.
                if (*c.filter != '\0')
                    files->selectNameFilter(QString::fromLatin1(c.filter));
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                name->setText(path);
                QTest::keyClick(name, Qt::Key_Return);
            };
            triggerMenu("Save1");
            QCOMPARE(offered, QStringLiteral("TG-33 voice files (*.SYX *.syx)"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The expected file is the loaded voice converted to the chosen layout and encoded.
            // For TG-33 that is the voice's own layout.
            const VoiceMessage expected = encodeMessage(convertedVoice(loaded, c.layout));
            QCOMPARE(bytes, QByteArray(reinterpret_cast<const char*>(expected.data()), int(expected.size())));
            // Conversion applies to the file only; the voice in memory must be unchanged.
            QVERIFY(std::memcmp(&loaded, context().voice, sizeof loaded) == 0);
            const QString notice = form().findChild<QLabel*>("Notice")->text();
            // The notice names the conversion only when the voice was saved in the SY layout.
            QCOMPARE(notice.contains(QStringLiteral("Saved in the SY-22/SY-35 layout: effect balance ")),
                     c.layout == DumpLayout::Sy);
        }
        answer = nullptr;
    }

    void getVoiceSendsTheRequestOfTheModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QByteArray>("id");
        // Model 0 and model 1 send the same identifier. Only model 2 sends a different one.
        QTest::newRow("SY-22") << 0 << QByteArray("PK  2203AE");
        QTest::newRow("SY-35") << 1 << QByteArray("PK  2203AE");
        QTest::newRow("TG-33") << 2 << QByteArray("LM  0012VE");
    }
    void getVoiceSendsTheRequestOfTheModel()
    {
        QFETCH(int, model);
        QFETCH(QByteArray, id);
        // The model setting is changed directly; the request built next must follow it.
        context().settings->model = model;
        triggerMenu("Getsoundfromsynth1");
        const std::vector<std::uint8_t> request = midi->sent().back();
        // 0x25 is 0x20 | 5, the form InstrumentLinkTest checks for channel 9. The hint below names
        // that channel counted from one.
        QCOMPARE(request.size(), std::size_t{15});
        QCOMPARE(int(request[2]), 0x25);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&request[4]), 10), id);
        // No reply arrives within the 50 ms wait set in init, so the "No data" dialog is the only
        // one shown.
        QCOMPARE(shown, QStringList{"No data"});
        // What to check comes with it: the ports, the channel, the model.
        const QString hint = context().noMIDIData->tfHint->text();
        for (const QString& part : {QStringLiteral("\"Synth out\""), QStringLiteral("\"Synth in\""),
                                    QStringLiteral("MIDI channel 6"),
                                    model == 2 ? QStringLiteral("(TG-33)") : QStringLiteral("(SY-22/SY-35)")})
            QVERIFY2(hint.contains(part), qPrintable(hint));
    }

    void theModelChosenInTheDeviceDialogIsTheOneGetVoiceAsksFor()
    {
        context().settings->model = 0;
        answer = [](QDialog& dialog) {
            auto* model = dialog.findChild<QComboBox*>("cbModel");
            model->setFocus();
            // End selects the last item in the combo box, which is TG-33.
            QTest::keyClick(model, Qt::Key_End);   // TG-33
            QTest::mouseClick(dialog.findChild<QPushButton*>("BitBtn1"), Qt::LeftButton);
        };
        triggerMenu("SelectMIDIdevices1");
        QCOMPARE(shown, QStringList{"Select MIDI Devices"});
        // The dialog stored the chosen model, TG-33, as setting 2, the same index the request
        // table uses.
        QCOMPARE(context().settings->model, 2);
        // The AWM editor's "Select model" is the same setting.
        QCOMPARE(context().AWMEdit->findChild<QComboBox*>("cbModel")->currentText(), QString("TG-33"));

        shown.clear();
        answer = nullptr;
        triggerMenu("Getsoundfromsynth1");
        const std::vector<std::uint8_t> request = midi->sent().back();
        // The next Get voice sends the TG-33 identifier.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&request[4]), 10), QByteArray("LM  0012VE"));
    }

    // An answer that comes at once changes no cursor.
    void getVoiceTakesTheInstrumentsVoiceAndRefreshesTheEditors()
    {
        bool cursorChanged = false;
        // The callback runs when a message is sent. It reacts only to requests, records whether a
        // wait cursor was set at that moment, and delivers the reply before the send returns.
        midi->setOnSend([this, &cursorChanged](const std::vector<std::uint8_t>& message) {
            if (message.size() == kRequestSize) {
                cursorChanged = QApplication::overrideCursor() != nullptr;
                const QByteArray reply = validFile();
                midi->deliver({reply.begin(), reply.end()});
            }
        });
        triggerMenu("Getsoundfromsynth1");
        QVERIFY(!cursorChanged);
        // No override cursor may remain after the answer has been handled.
        QVERIFY(QApplication::overrideCursor() == nullptr);
        // Success is quiet: the editors and the foot say it.
        QVERIFY(shown.isEmpty());
        // The notice shows the name without its trailing padding, while the name field shows all
        // eight characters.
        QCOMPARE(form().Notice->text(), QStringLiteral("The instrument's voice \"FileVox\" was received."));
        QCOMPARE(QByteArray(context().voice->common.name, 8), QByteArray("FileVox "));
        QCOMPARE(context().VoiceCommonEdit->findChild<QLineEdit*>("tfVoiceName")->text(), QStringLiteral("FileVox "));
        // The next event takes the foot's place.
        const QString path = dir.filePath("next.syx");
        // Loading another file must replace the received notice with the load's own notice.
        writeFile(path, validFile());
        form().openFile(path);
        QCOMPARE(form().Notice->text(), QStringLiteral("Loaded the voice of next.syx."));
    }

    // A request that cannot be sent says why at once, without the wait and
    // without "No data".
    void getVoiceThatCannotBeSentIsReportedAtOnce()
    {
        // An hour-long wait means only an immediate report can finish within the test's time
        // limit.
        context().midiPort->setReplyWait(std::chrono::hours(1));
        // With the port closed there is no output to send the request through.
        context().midiPort->close();
        QString text;
        answer = [&text](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            QVERIFY(box);
            text = box->text();
            box->button(QMessageBox::Ok)->click();
        };
        triggerMenu("Getsoundfromsynth1");
        // Only the "Get voice" box appears: no "No data" and no wait for a reply.
        QCOMPARE(shown, QStringList{"Get voice"});
        QVERIFY2(text.contains("No MIDI output is open."), qPrintable(text));
    }

    // During the wait the windows repaint, timers run and the wait cursor
    // shows; the reply, handed over on another thread, ends the wait at once
    // (an hour's wait would otherwise end the test by its time limit).
    void getVoiceKeepsTheWindowsPainting()
    {
        // The hour-long wait ends only when the reply arrives from the thread, so a reply that
        // failed to end it would run into the test's time limit.
        context().midiPort->setReplyWait(std::chrono::hours(1));
        std::thread instrument;
        midi->setOnSend([this, &instrument](const std::vector<std::uint8_t>& message) {
            if (message.size() != kRequestSize)
                return;
            // The reply is delivered from another thread 400 ms after the request. The 50 ms and
            // 300 ms timers both fire well before it.
            instrument = std::thread([this] {
                std::this_thread::sleep_for(std::chrono::milliseconds(400));
                const QByteArray reply = validFile();
                midi->deliver({reply.begin(), reply.end()});
            });
        });
        PaintCounter painted;
        form().installEventFilter(&painted);
        bool waiting = true;
        int paintsDuringTheWait = -1;
        std::optional<Qt::CursorShape> cursorDuringTheWait;
        // At 50 ms a repaint is asked for. At 300 ms the paints counted so far and the current
        // cursor are recorded, but only if the wait is still going on.
        QTimer::singleShot(50, this, [&] {
            form().update();
            QTimer::singleShot(250, this, [&] {
                // If the wait had already ended, the values stay at -1 and unset, and the checks
                // below fail.
                if (!waiting)
                    return;
                paintsDuringTheWait = painted.count;
                if (const QCursor* cursor = QApplication::overrideCursor())
                    cursorDuringTheWait = cursor->shape();
            });
        });
        painted.count = 0;
        // triggerMenu returns only once the wait is over. The timers above can only fire if the
        // wait keeps events flowing.
        triggerMenu("Getsoundfromsynth1");
        waiting = false;
        // Joined before the lambda's captured references go out of scope.
        instrument.join();
        form().removeEventFilter(&painted);
        QVERIFY2(paintsDuringTheWait > 0, "nothing was painted during the wait");
        // The cursor seen mid-wait must be the wait cursor.
        QCOMPARE(cursorDuringTheWait, std::optional(Qt::WaitCursor));
        QVERIFY(QApplication::overrideCursor() == nullptr);
        QVERIFY(shown.isEmpty());
        QCOMPARE(QByteArray(context().voice->common.name, 8), QByteArray("FileVox "));
    }

    void autoSendButtons()
    {
        auto* on = form().findChild<QToolButton*>("bAutoSend");
        auto* off = form().findChild<QToolButton*>("bNoAutoSend");
        // On and off act as an exclusive pair.
        QVERIFY(on->isChecked() && !off->isChecked());  // the stored "Auto send" is missing: on
        // Clicking the button that is already checked leaves it checked and auto send on.
        QTest::mouseClick(on, Qt::LeftButton);
        QVERIFY(on->isChecked() && context().settings->autoSend);
        QTest::mouseClick(off, Qt::LeftButton);
        QVERIFY(!on->isChecked() && off->isChecked() && !context().settings->autoSend);
        // Clicking Off a second time keeps it checked rather than toggling it back.
        QTest::mouseClick(off, Qt::LeftButton);
        QVERIFY(off->isChecked() && !context().settings->autoSend);
    }

    void menus()
    {
        struct Item {
            const char* name;
            const char* caption;
            QKeySequence shortcut;
        };
        // Each row gives an action's object name, its caption with mnemonic ampersands, and its
        // primary shortcut; an empty sequence means none.
        const Item items[] = {
            {"Open1", "&Load voice", QKeySequence("Ctrl+O")},
            {"Save1", "&Save voice", QKeySequence("Ctrl+S")},
            {"ModifyVoice", "&Modify voice in database", QKeySequence("Ctrl+M")},
            {"Addvoicetodatabase1", "&Add voice to database", QKeySequence("Ctrl+D")},
            {"ImportVoices", "&Import voices...", QKeySequence("Ctrl+I")},
            {"Exit1", "E&xit", QKeySequence("Ctrl+Q")},
            {"ElementA1", "Elements &A && C", QKeySequence("Ctrl+A")},
            {"ElementB1", "Elements &B && D", QKeySequence("Ctrl+B")},
            {"Voicecommon1", "Voice &common", QKeySequence("Ctrl+C")},
            {"Vector1", "&Vectors", QKeySequence("Ctrl+V")},
            {"SelectMIDIdevices1", "&Select MIDI devices", QKeySequence()},
            {"Getsoundfromsynth1", "&Get voice from synth", QKeySequence()},
            {"Pacesends1", "&Pace sends to the MIDI cable", QKeySequence()},
            {"Contents1", "&Contents", QKeySequence()},
            {"About2", "&About", QKeySequence()},
        };
        for (const Item& item : items) {
            QAction* action = form().findChild<QAction*>(item.name);
            QVERIFY2(action, item.name);
            QCOMPARE(action->text(), QString::fromLatin1(item.caption));
            QCOMPARE(action->shortcut(), item.shortcut);
        }
        QVERIFY(!form().findChild<QAction*>("ModifyVoice")->isEnabled());  // the library is empty

        // The shortcuts are sent to the main window and must open Voice common, Vectors and
        // Elements B & D, the last of which is FMEdit.
        QTest::keyClick(&form(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(context().VoiceCommonEdit->isVisible());
        QTest::keyClick(&form(), Qt::Key_V, Qt::ControlModifier);
        QVERIFY(context().VectorEdit->isVisible());
        QTest::keyClick(&form(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(context().FMEdit->isVisible());
        triggerMenu("About2");
        triggerMenu("SelectMIDIdevices1");
        // The two dialogs must have appeared in the order they were opened.
        QCOMPARE(shown, (QStringList{"About Morvane", "Select MIDI Devices"}));
    }

    // The windows start with the focus where Ctrl+A/C/V/X are free: the
    // library list rather than the search box, and in an editor the first
    // control that takes no typing. Exit answers Ctrl+Q as well as Ctrl+X.
    void windowsStartWithTheFocusWhereTheCtrlKeysAreFree()
    {
        form().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The library list, not the search box, must hold the focus so that Ctrl+A is not taken by
        // text selection.
        QCOMPARE(focus->objectName(), QStringLiteral("dbListBox"));
        // Ctrl+A with the list focused must open the Elements A & C editor.
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        QVERIFY(context().AWMEdit->isVisible());
        triggerMenu("Voicecommon1");
        QVERIFY(QTest::qWaitForWindowActive(context().VoiceCommonEdit));
        QWidget* editorFocus = QApplication::focusWidget();
        QVERIFY(editorFocus && context().VoiceCommonEdit->isAncestorOf(editorFocus));
        // The editor's first focus may not be a line edit, since a line edit would take
        // Ctrl+A/C/V/X for text.
        QVERIFY2(!qobject_cast<QLineEdit*>(editorFocus), qPrintable(editorFocus->objectName()));
        // Ctrl+Q is the primary shortcut that menus checks, and Ctrl+X is the second one.
        QCOMPARE(form().findChild<QAction*>("Exit1")->shortcuts(),
                 (QList<QKeySequence>{QKeySequence("Ctrl+Q"), QKeySequence("Ctrl+X")}));
    }

    // The title names the voice shown and marks it once edited; undoing the
    // edit, saving or loading clears the mark. The library list highlights
    // a loaded voice that the library holds, and nothing for one it does not.
    void theTitleAndTheLibraryListFollowTheLoadedVoice()
    {
        const QString inLibrary = dir.filePath("in-library.syx");
        writeFile(inLibrary, validFile());
        QByteArray other = validFile();
        // The name bytes at offsets 19 to 26 are replaced, so other.syx holds a voice that the
        // library will not contain.
        other.replace(19, 8, "Elsewher");
        writeFile(dir.filePath("other.syx"), other);
        form().openFile(inLibrary);
        // The currently loaded FileVox voice is added to the library with category mask 0x0001,
        // becoming record 0.
        QVERIFY(context().library->appendRecord(0x0001, *context().voiceData).ok());
        form().openFile(dir.filePath("other.syx"));
        // Qt shows "[*]" as a modification mark only while the window is modified, so the title
        // names the voice with no mark.
        QCOMPARE(form().windowTitle(), QStringLiteral("Elsewher[*] - Morvane"));
        QVERIFY(!form().isWindowModified());
        auto* list = form().findChild<QListView*>("dbListBox");
        // The loaded voice is not in the library, so nothing is selected.
        QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());

        form().openFile(inLibrary);
        QCOMPARE(form().windowTitle(), QStringLiteral("FileVox[*] - Morvane"));
        // Loading the library's voice selects exactly its row, row 0.
        QCOMPARE(list->selectionModel()->selectedIndexes().size(), 1);
        QCOMPARE(list->currentIndex().row(), 0);

        context().voice->common.attack = 7;
        // Changing the field alone does not mark the window; voiceEdited must report the change.
        context().services->voiceEdited("Attack", {});
        QVERIFY(form().isWindowModified());
        context().services->undo();
        QVERIFY(!form().isWindowModified());
        context().services->redo();
        QVERIFY(form().isWindowModified());
        // Saving clears the modified mark even though the voice differs from the one in the
        // library.
        answerFileDialog(dir.filePath("kept.syx"));
        form().Save1Click();
        QVERIFY(!form().isWindowModified());
    }

    // The "Any" switch lists voices with any ticked category, "All" those
    // with every one; the choice is kept in the settings. The list can be
    // ordered by name as well as by number, and grows with the window.
    void theCategoryFilterMatchesAnyOrAllAndTheListSorts()
    {
        // Value-initialised, so only the name changes between the appended records.
        VoiceParameters voice{};
        VoiceData data(voice);
        // Ticking Pad and Synthetic selects bits 0x0020 and 0x0080. mBoth has both bits, and
        // Strings has neither, so it never shows.
        const std::pair<const char*, std::uint32_t> records[] = {
            {"zPad    ", 0x0020}, {"aSynth  ", 0x0080}, {"mBoth   ", 0x00A0}, {"Strings ", 0x0001}};
        for (const auto& [name, mask] : records) {
            std::memcpy(voice.common.name, name, 8);
            QVERIFY(context().library->appendRecord(mask, data).ok());
        }
        // Records added directly to the library appear only after the list is refilled.
        form().browser().fillList();
        auto names = [this] {
            QStringList shown;
            auto* list = form().findChild<QListView*>("dbListBox");
            for (int row = 0; row < list->model()->rowCount(); ++row)
                shown << list->model()->index(row, 0).data().toString().trimmed();
            return shown;
        };
        form().findChild<QCheckBox*>("cbPad")->click();
        form().findChild<QCheckBox*>("cbSynthetic")->click();
        // In the starting All mode only mBoth has both ticked categories.
        QCOMPARE(names(), QStringList{"mBoth"});
        form().findChild<QRadioButton*>("rbAny")->click();
        // Any lists the records in their stored order, 0 to 2.
        QCOMPARE(names(), (QStringList{"zPad", "aSynth", "mBoth"}));
        QVERIFY(context().settings->filterAny);
        form().findChild<QComboBox*>("cbSort")->setCurrentIndex(1);
        // Index 1 sorts by name. Strings stays out because the filter still excludes it.
        QCOMPARE(names(), (QStringList{"aSynth", "mBoth", "zPad"}));
        // The window grows, and its size is kept for the next start.
        const QSize larger = form().size() + QSize(200, 150);
        form().resize(larger);
        // The new size is stored in the settings as soon as the window is resized.
        QCOMPARE(context().settings->mainWindowSize, larger);
        QVERIFY(form().findChild<QListView*>("dbListBox")->height() > 300);
        auto* list = form().findChild<QListView*>("dbListBox");
        // aSynth now heads the list but keeps its record number 1, the second record appended.
        QCOMPARE(list->model()->index(0, 0).data(LibraryListModel::kRecordRole).toInt(), 1);
        form().findChild<QRadioButton*>("rbAll")->click();
        QVERIFY(!context().settings->filterAny);
    }

    // What is wrong with the files comes first, then the categories of
    // what will be added; a second import of the same finds every voice
    // there already and asks nothing more.
    void importingADamagedBankSaysSoBeforeTheCategoriesAndAddsTheWholeVoices()
    {
        QFile real(QDir(MORVANE_FIXTURES).filePath("tg33-bank-backup.syx"));
        QVERIFY2(real.open(QIODevice::ReadOnly), "missing test data");
        QFile cut(dir.filePath("cut.syx"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        // Only the whole voices in the cut bank can be imported.
        cut.write(real.readAll().left(30000));  // 12 whole blocks of 4 voices
        cut.close();
        QStringList said;
        int rows = -1;
        // File dialogs are given cut.syx. Message boxes are recorded and answered Yes when they
        // offer it, otherwise Ok. Any other dialog is the categories dialog: its row count is
        // recorded, Pad is ticked and Okay is pressed.
        answer = [&](QDialog& dialog) {
            if (auto* files = qobject_cast<QFileDialog*>(&dialog)) {
                auto* name = files->findChild<QLineEdit*>("fileNameEdit");
                name->setText(dir.filePath("cut.syx"));
                QTest::keyClick(name, Qt::Key_Return);
            } else if (auto* box = qobject_cast<QMessageBox*>(&dialog)) {
                said << box->text();
                box->button(box->button(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok)->click();
            } else {
                rows = dialog.findChild<QTableWidget*>("tbVoices")->rowCount();
                dialog.findChild<QCheckBox*>("cbPad")->click();
                dialog.findChild<QPushButton*>("Okay")->click();
            }
        };
        triggerMenu("ImportVoices");
        // The damage report must come before the categories dialog, and the final box comes after
        // it.
        QCOMPARE(shown, (QStringList{"Import voice files and banks", "Import voices", "Categories of the imported voices",
                                     "Import voices"}));
        QVERIFY2(said[0].contains("cut.syx: ") && said[0].contains("48 voices that can be added"), qPrintable(said[0]));
        QCOMPARE(rows, 48);
        QCOMPARE(context().library->recordCount(), 48);
        QCOMPARE(form().browser().rowCount(), 48);
        // Record 0 received only the Pad category ticked in the dialog.
        QCOMPARE(context().library->recordCategories(0), 0x0020u);

        shown.clear();
        said.clear();
        rows = -1;
        triggerMenu("ImportVoices");
        // On the second import every voice is already present, so no categories dialog opens and
        // rows stays -1.
        QCOMPARE(shown, (QStringList{"Import voice files and banks", "Import voices"}));
        QVERIFY2(said[0].contains("48 voices are in the library already") && said[0].contains("nothing to add"),
                 qPrintable(said[0]));
        QCOMPARE(rows, -1);
        QCOMPARE(context().library->recordCount(), 48);
    }

    // The pace is a setting of its own: on at the cable's rate unless stored
    // otherwise, switched from the MIDI menu, kept for the next run.
    void pacingIsSwitchedFromTheMidiMenu()
    {
        QAction* pace = form().findChild<QAction*>("Pacesends1");
        QVERIFY(pace->isCheckable() && pace->isChecked());
        // 31250, the MIDI cable's bit rate, is the default when nothing is stored.
        QCOMPARE(context().midiPort->wireRate(), 31250);
        triggerMenu("Pacesends1");
        QVERIFY(!pace->isChecked());
        // Zero is the stored form of "not paced", and the port follows it at once.
        QCOMPARE(context().settings->wireRate, 0);
        QCOMPARE(context().midiPort->wireRate(), 0);
        triggerMenu("Pacesends1");
        QCOMPARE(context().midiPort->wireRate(), 31250);
        // The third trigger turns pacing off again. shutDown then writes the settings, which must
        // hold "0".
        triggerMenu("Pacesends1");
        shell->shutDown();
        QCOMPARE(QSettings(storePath(), QSettings::IniFormat).value("Wire rate").toString(), QStringLiteral("0"));
    }

    void helpOpensItsContentsAndTheEditorsPages()
    {
        triggerMenu("Contents1");
        HelpWindow& help = context().services->help();
        QVERIFY(help.isVisible());
        // Contents opens the help index page.
        QCOMPARE(help.currentPage(), QUrl("qrc:/help/index.html"));
        QVERIFY(help.findChild<QTextBrowser*>()->toPlainText().contains("Connecting the instrument"));
        QTest::mouseClick(context().VoiceCommonEdit->findChild<QPushButton*>("HelpButton"), Qt::LeftButton);
        QCOMPARE(help.currentPage(), QUrl("qrc:/help/common.html"));
        QVERIFY(help.findChild<QTextBrowser*>()->toPlainText().contains("Global envelope adjust"));
        QTest::mouseClick(context().VectorEdit->findChild<QPushButton*>("HelpButton"), Qt::LeftButton);
        QCOMPARE(help.currentPage(), QUrl("qrc:/help/vectors.html"));
        QVERIFY(help.findChild<QTextBrowser*>()->toPlainText().contains("Vector path"));
        // Contexts 1, 4 and 9 each have a page of their own, not the index page used for 0.
        for (int context : {1, 4, 9})
            QVERIFY(HelpWindow::pageOf(context) != HelpWindow::pageOf(0));
        help.grab().save(QDir(MORVANE_GRAB_DIR).filePath("help.png"));
    }

    void exitHidesTheEditorsAndEndsTheProgram()
    {
        context().VoiceCommonEdit->show();
        // Queued so that Exit runs inside exec. Ending the program is what returns from exec with
        // 0.
        QTimer::singleShot(0, this, [this] { triggerMenu("Exit1"); });
        QCOMPARE(app()->exec(), 0);
        QVERIFY(!context().VoiceCommonEdit->isVisible());
        QVERIFY(!form().isVisible());
        // Set after the exit and before shutDown, so the stored "9" shows that shutDown writes the
        // current settings.
        context().settings->midiChannel = 9;
        shell->shutDown();
        const QSettings stored(storePath(), QSettings::IniFormat);
        // The six settings, the devices' names, the main window's place ...
        // ... and the voice common editor's, which was shown.
        QCOMPARE(stored.allKeys().size(), 10);
        QCOMPARE(stored.value("MIDI Channel").toString(), QStringLiteral("9"));
    }

    void theLinkStateFollowsTheInstrumentsPorts()
    {
        QLabel* link = form().LinkState;
        // Both ports are named and shown as connected at start.
        QCOMPARE(link->toolTip(), QStringLiteral("MIDI input: Synth out (connected)\nMIDI output: Synth in (connected)"));
        // The instrument is switched off, then on again.
        midi->setDevices({}, {});
        QTRY_VERIFY(link->toolTip().contains("MIDI output: Synth in (not found"));
        QVERIFY(link->toolTip().contains("MIDI input: Synth out (not found"));
        // The instrument's input returns at index 1 behind another port. It must be reopened by
        // its name, not by its old position.
        midi->setDevices({"Other out", "Synth out"}, {"Synth in"});
        QTRY_COMPARE(link->toolTip(), QStringLiteral("MIDI input: Synth out (connected)\nMIDI output: Synth in (connected)"));
        QCOMPARE(midi->openInputIndex(), 1);
        // Losing and finding ports is shown only in the link state, never in a dialog.
        QVERIFY(shown.isEmpty());  // no dialog for any of it
    }

    void aFailedSendShowsInTheWindowUntilASendSucceeds()
    {
        midi->failSends("The MIDI system is gone");
        // Three failed sends in a row still lead to a single state in the window and no dialog.
        for (int edit = 0; edit < 3; ++edit)
            context().services->sendVoice();  // as auto-send does for each edit
        // The voice goes out on the port's thread; the window shows the outcome
        // once it is known.
        QTRY_COMPARE(form().SendState->toolTip(), QStringLiteral("Voice not sent: The MIDI system is gone"));
        QVERIFY(form().SendState->text().startsWith("Voice not sent"));
        QVERIFY(shown.isEmpty());
        midi->failSends(std::nullopt);
        context().services->sendVoice();
        // One successful send clears both the text and the tooltip.
        QTRY_COMPARE(form().SendState->text(), QString());
        QCOMPARE(form().SendState->toolTip(), QString());

        // A multi that fails is told as a multi, not as the voice.
        midi->failSends("The MIDI system is gone");
        // sendMulti accepts the multi, and the failure shows up later on the port's thread.
        QVERIFY(context().midiPort->sendMulti(Multi{}, 0));
        QTRY_COMPARE(form().SendState->toolTip(), QStringLiteral("Multi not sent: The MIDI system is gone"));
        midi->failSends(std::nullopt);
    }

    void theLastFolderAndTheRecentFilesAreRemembered()
    {
        QVERIFY(QDir(dir.path()).mkpath("voices"));
        const QString path = dir.filePath("voices/recent.syx");
        writeFile(path, validFile());
        answerFileDialog(path);
        triggerMenu("Open1");
        // The folder of the opened file is remembered, and the file becomes the only recent entry.
        QCOMPARE(context().settings->lastFolder, dir.filePath("voices"));
        QCOMPARE(context().settings->recentFiles, QStringList{path});

        // The next dialog opens there, for saving too.
        for (const char* item : {"Open1", "Save1"}) {
            QString folder;
            // Records the directory the dialog opened in, then rejects it so that nothing is
            // loaded or saved.
            answer = [&folder](QDialog& dialog) {
                folder = qobject_cast<QFileDialog*>(&dialog)->directory().absolutePath();
                dialog.reject();
            };
            triggerMenu(item);
            QCOMPARE(folder, dir.filePath("voices"));
        }

        // "Open recent" loads it again, as "Load voice" does.
        resetVoice();
        auto* recent = form().findChild<QMenu*>("OpenRecentMenu");
        // The menu fills its entries when it is about to show, so the signal is emitted by hand.
        emit recent->aboutToShow();
        QCOMPARE(recent->actions().size(), 1);
        // Entries are numbered with a mnemonic and show only the file name.
        QCOMPARE(recent->actions().front()->text(), QStringLiteral("&1 recent.syx"));
        const std::size_t sent = midi->sent().size();
        recent->actions().front()->trigger();
        QCOMPARE(QByteArray(context().voice->common.name, 8), QByteArray("FileVox "));
        // The load is immediate, but the send happens on the port's thread, so the test waits for
        // it.
        QTRY_COMPARE(midi->sent().size(), sent + 1);   // sent on the port's thread
    }

    void aFileDroppedOnTheWindowIsLoadedAndSent()
    {
        const QString good = dir.filePath("dropped.syx");
        const QString bad = dir.filePath("dropped-bad.syx");
        writeFile(good, validFile());
        // A three-byte frame that is too short to be a voice.
        writeFile(bad, QByteArray("\xF0\x43\xF7"));
        // The bad file is dropped first, so the good drop shows that the window still accepts
        // drops after a refusal.
        for (const QString& file : {bad, good}) {
            resetVoice();
            shown.clear();
            const std::size_t sent = midi->sent().size();
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(file)});
            const QPoint at(form().width() / 2, 40);   // on the menu bar's side, off the library list
            // The drag-enter event must be accepted, or a real drop would never follow.
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&form(), &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(&form(), &drop);
            // Waits until the drop has led to either a dialog or a sent voice.
            QTRY_VERIFY(!shown.isEmpty() || midi->sent().size() > sent);
            if (file == bad) {
                QCOMPARE(shown, QStringList{"Invalid file"});
                QCOMPARE(midi->sent().size(), sent);
            } else {
                QVERIFY(shown.isEmpty());
                QCOMPARE(QByteArray(context().voice->common.name, 8), QByteArray("FileVox "));
                QCOMPARE(midi->sent().size(), sent + 1);
            }
        }
    }

    void loadAndSaveWorkFromTheEditorWindows()
    {
        QWidget* editor = context().services->editor("ElementA1");
        editor->show();
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        // Ctrl+O and Ctrl+S pressed in an editor window must open the main window's load and save
        // dialogs. Each dialog is rejected, so nothing is loaded or saved.
        for (const auto& [key, title] : {std::pair{Qt::Key_O, "Open sound file"}, std::pair{Qt::Key_S, "Save voice"}}) {
            editor->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(editor));
            shown.clear();
            answer = [](QDialog& dialog) { dialog.reject(); };
            QTest::keyClick(editor, key, Qt::ControlModifier);
            QCOMPARE(shown, QStringList{title});
        }
    }

    void looksRight()
    {
        // The title of the voice the program starts with, carrying the modification placeholder.
        QCOMPARE(form().windowTitle(), QStringLiteral("12345678[*] - Morvane"));
        // Creates the folder that this test and helpOpensItsContentsAndTheEditorsPages write their
        // images into.
        QDir().mkpath(MORVANE_GRAB_DIR);
        form().grab().save(QDir(MORVANE_GRAB_DIR).filePath("main-window.png"));
        context().SetDevices->grab().save(QDir(MORVANE_GRAB_DIR).filePath("select-midi-devices.png"));
        TFindInstrument& find = context().SetDevices->findWindow();
        // Fills the find-instrument window with one port on each side so its image shows content.
        find.prepare(nullptr, {"Synth out"}, {"Synth in"}, "SY-22");
        find.adjustSize();
        find.grab().save(QDir(MORVANE_GRAB_DIR).filePath("find-instrument.png"));
        // The first menu on the menu bar is the File menu.
        QMenu* file = form().findChild<QMenuBar*>()->actions().front()->menu();
        file->popup(form().mapToGlobal(QPoint(0, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(file));
        file->grab().save(QDir(MORVANE_GRAB_DIR).filePath("file-menu.png"));
        file->hide();
    }

private:
    static MorvaneApplication* app() { return static_cast<MorvaneApplication*>(qApp); }
    const AppContext& context() const { return shell->context(); }
    TMainForm& form() { return *context().MainForm; }
    QString storePath() const { return dir.filePath("store.ini"); }

    // trigger runs the action as a menu click would, without opening the menu.
    void triggerMenu(const char* name) { form().findChild<QAction*>(name)->trigger(); }

    // The next file dialog gets this name typed and is accepted.
    void answerFileDialog(const QString& path)
    {
        // The path is captured by value because the lambda runs later, after this helper has
        // returned.
        answer = [path](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            QVERIFY(files);
            auto* name = files->findChild<QLineEdit*>("fileNameEdit");
            QVERIFY(name);
            name->setText(path);
            QTest::keyClick(name, Qt::Key_Return);
        };
    }
    // A voice unlike the file's in every part, so that a partly read file shows.
    void givePreviousVoice()
    {
        // 0x11 in every byte makes any field that a partial read left untouched differ from the
        // file's value.
        std::memset(context().voice, 0x11, sizeof(VoiceParameters));
        std::memcpy(context().voice->common.name, "Previous", 8);
        context().voice->common.nameTerminator = 0;
        // Refreshing makes the editors show "Previous".
        // loadingSendsEvenWithAutoSendOffAndBadFilesChangeNothing compares against that name.
        context().services->refreshEditors();
    }
    QByteArray rawVoice() const
    {
        return QByteArray(reinterpret_cast<const char*>(context().voice), int(sizeof(VoiceParameters)));
    }
    void resetVoice()
    {
        std::memset(context().voice, 0, sizeof(VoiceParameters));
    }
    QByteArray dump() const
    {
        // The voice as the program would send or save it, for byte-wise comparison.
        const VoiceDump bytes = context().voiceData->encodeDump();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    }
    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static QByteArray validFile()
    {
        VoiceParameters voice;
        VoiceData data(voice);
        // The name is set after data is bound to voice and before encodeDump, so the dump carries
        // "FileVox ".
        std::memcpy(voice.common.name, "FileVox ", 8);
        const VoiceDump bytes = data.encodeDump();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size()));
    }

    // Holds the store file and every file the tests write. It is removed together with the test
    // object.
    QTemporaryDir dir;
    ModalHost modal;
    // The running program, made in init and stopped in cleanup.
    std::unique_ptr<AppShell> shell;
    InProcessMidiBackend* midi = nullptr;
    // Titles of the dialogs shown, in the order they appeared, since the last clear.
    QStringList shown;
    // Per-test handler for dialogs that are not message dialogs. When it is unset, such dialogs
    // are only recorded.
    std::function<void(QDialog&)> answer;
};

} // namespace morvane

int main(int argc, char** argv)
{
    // The application object must exist before any widget. It is the one the tests reach through
    // qApp.
    morvane::MorvaneApplication app(argc, argv);
    morvane::MainFormTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "MainFormTest.moc"
