// The message dialogs and the about box, shown through the modal seam and
// answered as a person would.
#include "AboutMorvane.h"
#include "Artwork.h"
#include "MessageDialogs.h"
#include "ModalHost.h"

#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <functional>
#include <memory>

namespace morvane {
namespace {

// One row of the table checked by the per-dialog tests. buttons, results and their order line up
// by index, so results[i] is what clicking buttons[i] must return; make builds a fresh dialog each
// time it is called, so no test reuses another's instance.
struct DialogCase {
    const char* name;
    std::function<std::unique_ptr<MessageDialog>()> make;
    const char* caption;
    QStringList lines;
    QSize clientSize;
    QStringList buttons;     // left to right
    QList<int> results;      // of each button
    int defaultResult;       // what Enter answers
};

// Gives the table a plain factory per dialog type, stored in DialogCase::make as a std::function.
template <typename Dialog>
std::unique_ptr<MessageDialog> make()
{
    return std::make_unique<Dialog>();
}

// A function-local static, built on the first call and shared by every test after that. addCases
// turns each position into a data row, so a row's index is its place in this list and the list's
// order must not change under running tests.
const QList<DialogCase>& cases()
{
    // Where the dialog has no second or third line, the empty strings stand for labels that exist
    // but show nothing; they are compared like any other line. TOverwriteDlg is the one case whose
    // default, Rejected, is its leftmost button, No.
    static const QList<DialogCase> all{
        {"TInvFile", make<TInvFile>, "Invalid file",
         {"Selected file does not contain a valid", "SY-22 or SY-35 System Exclusive dump", ""}, {388, 85}, {"Okay"},
         {QDialog::Accepted}, QDialog::Accepted},
        {"TSaveErrDlg", make<TSaveErrDlg>, "Save error", {"Error saving file"}, {427, 75}, {"Okay"},
         {QDialog::Accepted}, QDialog::Accepted},
        {"TOverwriteDlg", make<TOverwriteDlg>, "Overwrite voice",
         {"Are you sure you wish to overwrite the selected", "voice in the database?"}, {427, 93}, {"&No", "&Yes"},
         {QDialog::Rejected, QDialog::Accepted}, QDialog::Rejected},
        {"TnoMIDIData", make<TnoMIDIData>, "No data", {"No data received", ""}, {295, 65}, {"Bummer!"},
         {QDialog::Accepted}, QDialog::Accepted},
        {"TDataReceivedForm", make<TDataReceivedForm>, "MIDI Received", {"MIDI dump received"}, {348, 65},
         {"Okay"}, {QDialog::Accepted}, QDialog::Accepted},
        {"TMIDIOpenError", make<TMIDIOpenError>, "MIDI Open Error", {"Error opening MIDI port", ""}, {427, 117},
         {"Nuts!"}, {QDialog::Accepted}, QDialog::Accepted},
    };
    return all;
}

// Key clicks go where a real key press would: to the focused child, or to the dialog itself when
// nothing inside has focus, so keyClick always gets a widget.
QWidget* focusOrSelf(QDialog& dialog)
{
    QWidget* focus = dialog.focusWidget();
    return focus ? focus : &dialog;
}

// Creates MORVANE_GRAB_DIR if needed and writes the widget's current rendering there as name.png,
// for a person to look at; nothing checks the picture.
void saveGrab(QWidget& widget, const QString& name)
{
    QDir().mkpath(QStringLiteral(MORVANE_GRAB_DIR));
    widget.grab().save(QStringLiteral(MORVANE_GRAB_DIR "/") + name + QStringLiteral(".png"));
}

} // namespace

class DialogTest : public QObject {
    Q_OBJECT

private slots:
    // QtTest calls each _data slot before its test; every row carries only the case index, which
    // the test reads back with QFETCH.
    void eachDialogLooksAsDescribed_data() { addCases(); }
    void eachDialogLooksAsDescribed()
    {
        QFETCH(int, index);
        const DialogCase& c = cases()[index];
        const auto dialog = c.make();
        QCOMPARE(dialog->windowTitle(), QString::fromLatin1(c.caption));
        // Equal size, minimum and maximum size mean the dialog cannot be resized.
        QCOMPARE(dialog->size(), c.clientSize);
        QCOMPARE(dialog->minimumSize(), c.clientSize);
        QCOMPARE(dialog->maximumSize(), c.clientSize);
        const Qt::WindowFlags flags = dialog->windowFlags();
        // Neither a close box nor a system menu is offered; escapeAndCloseDoNotEndIt checks that
        // closing by other means is refused as well.
        QVERIFY(!(flags & Qt::WindowCloseButtonHint));
        QVERIFY(!(flags & Qt::WindowSystemMenuHint));

        QStringList lines;
        for (const QLabel* line : dialog->lines())
            lines << line->text();
        QCOMPARE(lines, c.lines);
        // The message proper: bold and red.
        const QLabel* first = dialog->lines().front();
        QVERIFY(first->font().bold());
        QCOMPARE(first->palette().color(QPalette::WindowText), QColor(Qt::red));

        // Each button must carry an icon as well as its text.
        QStringList buttons;
        for (const QPushButton* button : dialog->buttons()) {
            buttons << button->text();
            QVERIFY(!button->icon().isNull());
        }
        QCOMPARE(buttons, c.buttons);
        // Left to right, as listed.
        for (int i = 1; i < dialog->buttons().size(); ++i)
            QVERIFY(dialog->buttons()[i - 1]->x() < dialog->buttons()[i]->x());
    }

    void eachButtonGivesItsResult_data() { addCases(); }
    void eachButtonGivesItsResult()
    {
        QFETCH(int, index);
        const DialogCase& c = cases()[index];
        // A new dialog and host for each button, so one button's result cannot carry over into the
        // next showing.
        for (int i = 0; i < c.buttons.size(); ++i) {
            const auto dialog = c.make();
            ModalHost host;
            bool wasModal = false;
            // Runs while the dialog is up: it records whether the dialog was visible and modal at
            // that moment, grabs a picture only on the first pass, then clicks button i to end the
            // showing.
            host.setAnswerer([&](QDialog& shown) {
                wasModal = shown.isVisible() && shown.isModal();
                if (i == 0)
                    saveGrab(shown, QString::fromLatin1(c.name));
                QTest::mouseClick(dialog->buttons()[i], Qt::LeftButton);
            });
            QCOMPARE(host.showModal(*dialog), c.results[i]);
            QVERIFY(wasModal);
            // Once answered, the dialog must be hidden again.
            QVERIFY(!dialog->isVisible());
        }
    }

    void enterAnswersTheDefaultButton_data() { addCases(); }
    void enterAnswersTheDefaultButton()
    {
        QFETCH(int, index);
        const DialogCase& c = cases()[index];
        const auto dialog = c.make();
        ModalHost host;
        host.setAnswerer([](QDialog& shown) { QTest::keyClick(focusOrSelf(shown), Qt::Key_Return); });
        QCOMPARE(host.showModal(*dialog), c.defaultResult);
        // Still the default when the focus has moved to another button.
        host.setAnswerer([](QDialog& shown) {
            auto* last = static_cast<MessageDialog&>(shown).buttons().back();
            last->setFocus();
            QTest::keyClick(focusOrSelf(shown), Qt::Key_Enter);
        });
        QCOMPARE(host.showModal(*dialog), c.defaultResult);
    }

    void escapeAndCloseDoNotEndIt_data() { addCases(); }
    void escapeAndCloseDoNotEndIt()
    {
        QFETCH(int, index);
        const DialogCase& c = cases()[index];
        const auto dialog = c.make();
        ModalHost host;
        bool refusedClose = false;
        host.setAnswerer([&](QDialog& shown) {
            // Escape goes both to the focused widget and to the dialog itself, then a close event
            // is sent as the window manager would. refusedClose holds only if the event was
            // ignored, close() returned false and the dialog is still visible.
            QTest::keyClick(focusOrSelf(shown), Qt::Key_Escape);
            QTest::keyClick(&shown, Qt::Key_Escape);
            QCloseEvent fromWindowManager;
            QCoreApplication::sendEvent(&shown, &fromWindowManager);
            refusedClose = !fromWindowManager.isAccepted() && !shown.close() && shown.isVisible();
        });
        // Left open by the answer, the host ends it by force.
        QCOMPARE(host.showModal(*dialog), ModalHost::kUnanswered);
        QVERIFY(refusedClose);
    }

    void dialogsTakeTheirPlaceOnTheScreen()
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        for (const DialogCase& c : cases()) {
            const auto dialog = c.make();
            ModalHost host;
            QRect shownAt;
            host.setAnswerer([&](QDialog& shown) {
                // The geometry is taken while the dialog is shown, since it moves to its place
                // only then; clicking the first button ends the showing.
                shownAt = shown.geometry();
                QTest::mouseClick(dialog->buttons().front(), Qt::LeftButton);
            });
            host.showModal(*dialog);
            // TSaveErrDlg has a fixed place on the screen; every other dialog must be centred
            // within 40 pixels in Manhattan distance, e.g. an offset of (30, 10) gives 40 and
            // passes, (30, 11) gives 41 and fails.
            if (QByteArray(c.name) == "TSaveErrDlg") {
                QCOMPARE(dialog->pos(), QPoint(200, 108));
            } else {
                const QPoint offset = shownAt.center() - screen.center();
                QVERIFY2(offset.manhattanLength() <= 40, c.name);
            }
        }
    }

    void midiOpenErrorKeepsItsTextUntilReplaced()
    {
        // Before setError the error label is empty, cyan and not bold, unlike the red, bold
        // message line.
        TMIDIOpenError dialog;
        QCOMPARE(dialog.tfError->text(), QString());  // its design-time name is never shown
        QCOMPARE(dialog.tfError->palette().color(QPalette::WindowText), QColor(Qt::cyan));
        QVERIFY(!dialog.tfError->font().bold());
        QCOMPARE(dialog.label->text(), QStringLiteral("Error opening MIDI port"));
        QCOMPARE(dialog.BitBtn1->text(), QStringLiteral("Nuts!"));

        ModalHost host;
        QStringList seen;
        // Records the error text as shown, so seen lists one entry per showing.
        host.setAnswerer([&](QDialog&) {
            seen << dialog.tfError->text();
            dialog.BitBtn1->click();
        });
        dialog.setError(QStringLiteral("MidiInAlsa::openPort: no such port"));
        QCOMPARE(host.showModal(dialog), int(QDialog::Accepted));
        // Shown again without a new setError, the previous text is still there.
        QCOMPARE(host.showModal(dialog), int(QDialog::Accepted));
        dialog.setError(QStringLiteral("MidiOutAlsa::openPort: busy"));
        QCOMPARE(host.showModal(dialog), int(QDialog::Accepted));
        QCOMPARE(seen, (QStringList{"MidiInAlsa::openPort: no such port", "MidiInAlsa::openPort: no such port",
                                    "MidiOutAlsa::openPort: busy"}));

        // A 300-character error is cut to 255 characters.
        dialog.setError(QString(300, QLatin1Char('e')));
        QCOMPARE(dialog.tfError->text().size(), 255);
        dialog.setError(QStringLiteral("The ALSA sequencer could not be opened"));
        saveGrab(dialog, QStringLiteral("TMIDIOpenError-with-error"));

        // A long text wraps and the dialog grows to show all of it; a short
        // one brings it back to its own size.
        const QString longText = QStringLiteral(
            "No MIDI input can be opened: no JACK server is running and the ALSA sequencer is not available "
            "(MidiInAlsa::initialize: error creating ALSA sequencer client object).");
        dialog.setError(longText);
        // A wrapping text makes the dialog taller than its own 117 pixels, with the label tall
        // enough for its wrapped text and still above the button.
        QVERIFY(dialog.height() > 117);
        QVERIFY(dialog.tfError->height() >= dialog.tfError->heightForWidth(dialog.tfError->width()));
        QVERIFY(dialog.tfError->geometry().bottom() < dialog.BitBtn1->geometry().top());
        saveGrab(dialog, QStringLiteral("TMIDIOpenError-long"));
        dialog.setError(QStringLiteral("busy"));
        // A short text brings the dialog back to exactly its design size.
        QCOMPARE(dialog.size(), QSize(427, 117));
    }

    void messageDialogFaceIsBlack()
    {
        TInvFile dialog;
        const QImage face = dialog.grab().toImage();
        QCOMPARE(face.size(), QSize(388, 85));
        // Pixels sampled just inside the edges, at (1,1) and two in from the far corner, so a
        // frame line on the very border does not count.
        QCOMPARE(QColor(face.pixel(1, 1)), QColor(Qt::black));
        QCOMPARE(QColor(face.pixel(face.width() - 2, face.height() - 2)), QColor(Qt::black));
    }

    void aboutBox()
    {
        TAboutMorvane about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About Morvane"));
        QCOMPARE(about.size(), QSize(427, 453));
        // Unlike the message dialogs, the about box keeps its close box but offers no minimise or
        // maximise.
        QVERIFY(about.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(about.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(about.windowFlags() & Qt::WindowMaximizeButtonHint));
        QCOMPARE(about.Image1->pixmap().size(), artwork::kPictureSize);
        // The picture is centred vertically and lies wholly within the strip's width; the version
        // label sits below it and inside the window.
        QCOMPARE(about.Image1->geometry().center().y(), about.height() / 2);
        QVERIFY(about.Image1->geometry().right() < artwork::kStripWidth);
        QCOMPARE(about.Label13->text(), QStringLiteral("Version 2.2"));
        QVERIFY(about.Label13->geometry().bottom() < about.height());
        QVERIFY(about.Label13->geometry().top() > about.Image1->geometry().bottom());

        QStringList texts;
        // Every label except the picture and the version: 16 texts, the first four being the
        // description.
        for (const QLabel* label : about.findChildren<QLabel*>()) {
            if (label != about.Image1 && label != about.Label13)
                texts << label->text();
        }
        QCOMPARE(texts.size(), 16);
        QCOMPARE(texts.mid(0, 4), (QStringList{"Voice editor for the Yamaha", "SY-22 and SY-35 Vector Synthesisers.",
                                               "Also works with the TG-33 module with", "minor limitations."}));

        ModalHost host;
        host.setAnswerer([&](QDialog& shown) {
            saveGrab(shown, QStringLiteral("TAboutMorvane"));
            QTest::keyClick(focusOrSelf(shown), Qt::Key_Return);
        });
        // Return and the OK button accept it; Escape and close reject it, where the message
        // dialogs refuse both.
        QCOMPARE(host.showModal(about), int(QDialog::Accepted));
        host.setAnswerer([](QDialog& shown) { QTest::mouseClick(static_cast<TAboutMorvane&>(shown).bOK, Qt::LeftButton); });
        QCOMPARE(host.showModal(about), int(QDialog::Accepted));
        // Its close box and Escape do end it.
        host.setAnswerer([](QDialog& shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
        QCOMPARE(host.showModal(about), int(QDialog::Rejected));
        host.setAnswerer([](QDialog& shown) { shown.close(); });
        QCOMPARE(host.showModal(about), int(QDialog::Rejected));
    }

    void pictures()
    {
        // The strip and about pictures share one size but must differ in content.
        QCOMPARE(artwork::stripPicture().size(), artwork::kPictureSize);
        QCOMPARE(artwork::aboutPicture().size(), artwork::kPictureSize);
        QVERIFY(artwork::stripPicture().toImage() != artwork::aboutPicture().toImage());
        QLabel strip;
        strip.setPixmap(artwork::stripPicture());
        saveGrab(strip, QStringLiteral("strip"));
    }

private:
    // Row names are the dialog names, so a failing row is reported by dialog rather than by index.
    static void addCases()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << i;
    }
};

} // namespace morvane

// QTEST_MAIN creates the application object and runs every private slot of DialogTest.
QTEST_MAIN(morvane::DialogTest)
#include "DialogTest.moc"
