/*
 * Qt Test suite for the voice common window, built over a FakeEditorHost with two recording
 * drawers handed to it as its envelope drawers. Tests type into number boxes, step the up-downs,
 * and use the lists, check boxes and buttons. They then check the stored common parameters, the
 * dumps the host recorded (decoded back where a number matters), and which drawers redrew. One
 * test loads a TG-33 bank fixture to check that the effect controls follow the voice's layout in
 * what is shown, in the window's size and in Tab order.
 */
#include "EditorTestSupport.h"
#include "FakeEditorHost.h"
#include "TVoiceCommonEdit.h"
#include "UpDown.h"
#include "VoiceBank.h"
#include "VoiceConversion.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <cstring>

using namespace morvane;

// Each slot gets a new host, window and pair of drawers from init.
class VoiceCommonEditTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::FakeEditorHost> host;
    std::unique_ptr<TVoiceCommonEdit> window;
    std::vector<std::string> redraws;
    // Each drawer is built with a name and the shared redraws list; the tests read that list to
    // see which drawers redrew and in what order.
    std::unique_ptr<test::RecordingDrawer> fmDrawer, awmDrawer;

    // Finds a control by object name and ends the whole run with qFatal if there is none.
    template <typename T>
    T* child(const char* name)
    {
        T* widget = window->findChild<T*>(QString::fromLatin1(name));
        if (widget == nullptr)
            qFatal("no control %s", name);
        return widget;
    }
    // Replaces the box's text as one change, as pasting does, in a new entry:
    // the box takes the focus afresh.
    void type(const char* boxName, const QString& text)
    {
        QLineEdit* box = child<QLineEdit>(boxName);
        // Dropping and retaking the focus starts a new entry, so the text does not continue an
        // earlier one.
        box->clearFocus();
        box->setFocus();
        box->selectAll();
        // An empty text is typed as Delete on the selection, which empties the box.
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Delete);
        else
            box->insert(text);
    }
    const VoiceCommonParams& common() { return host->voiceParams.common; }

private slots:
    void init()
    {
        // The sent and redraws lists are cleared after the first display, so each slot counts only
        // its own sends and redraws.
        host = std::make_unique<test::FakeEditorHost>();
        window = std::make_unique<TVoiceCommonEdit>(*host);
        redraws.clear();
        fmDrawer = std::make_unique<test::RecordingDrawer>("FM", redraws);
        awmDrawer = std::make_unique<test::RecordingDrawer>("AWM", redraws);
        window->setEnvelopeDrawers(fmDrawer.get(), awmDrawer.get());
        window->updateDisplay();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        host->sent.clear();
        redraws.clear();
    }

    void numberEntries_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("upDown");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("secondAccepted");
        // Each row types first, then second, into the same box. A refused second leaves the stored
        // value, the box and the up-down all at first. The ranges seen here are bend range 0 to
        // 12, attack and release −64 to 63, aftertouch pitch down to −12, and effect depth up to
        // 7.
        QTest::newRow("bend range 0 then 12") << "tfBendRange" << "udBendRange" << "0" << "12" << 12 << true;
        QTest::newRow("bend range 13 restored") << "tfBendRange" << "udBendRange" << "12" << "13" << 12 << false;
        QTest::newRow("attack -64 then 63") << "tfAttack" << "udAttack" << "-64" << "63" << 63 << true;
        QTest::newRow("attack -65 restored") << "tfAttack" << "udAttack" << "-64" << "-65" << -64 << false;
        QTest::newRow("attack 64 restored") << "tfAttack" << "udAttack" << "63" << "64" << 63 << false;
        QTest::newRow("release -3 then 40") << "tfRelease" << "udRelease" << "-3" << "40" << 40 << true;
        QTest::newRow("release 99 restored") << "tfRelease" << "udRelease" << "-3" << "99" << -3 << false;
        QTest::newRow("aftertouch pitch -12") << "tfAftertouchPitch" << "udAftertouchPitch" << "5" << "-12" << -12 << true;
        QTest::newRow("aftertouch pitch -13 restored") << "tfAftertouchPitch" << "udAftertouchPitch" << "5" << "-13" << 5 << false;
        QTest::newRow("effect depth 7") << "tfFXDepth" << "udFXDepth" << "3" << "7" << 7 << true;
        QTest::newRow("effect depth 8 restored") << "tfFXDepth" << "udFXDepth" << "3" << "8" << 3 << false;
    }
    void numberEntries()
    {
        QFETCH(QString, box);
        QFETCH(QString, upDown);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, stored);
        QFETCH(bool, secondAccepted);
        const QByteArray boxName = box.toLatin1();
        // Picks the field the box edits; any box not named here is read as aftertouch pitch.
        const auto fieldOf = [&box](const VoiceCommonParams& c) {
            return box == "tfBendRange" ? c.bendRange
                 : box == "tfAttack"    ? c.attack
                 : box == "tfRelease"   ? c.release
                 : box == "tfFXDepth"   ? c.effectDepth
                                        : c.atPitch;
        };
        type(boxName, first);
        // An accepted second value must add at least one send to the count taken here.
        const std::size_t sentAfterFirst = host->sent.size();
        type(boxName, second);
        QCOMPARE(int(fieldOf(common())), stored);
        QCOMPARE(child<QLineEdit>(boxName)->text(), QString::number(stored));
        QCOMPARE(child<UpDown>(upDown.toLatin1())->position(), stored);
        if (secondAccepted) {
            QCOMPARE(stored, second.toInt());
            QVERIFY(host->sent.size() > sentAfterFirst);
        } else {
            QCOMPARE(stored, first.toInt());
        }
        // What went to the instrument last carries the stored value, never a refused one.
        QVERIFY(!host->sent.empty());
        // Decodes the newest dump with VoiceData, so the test passes only if the last thing sent
        // carries the stored value.
        VoiceParameters sentVoice{};
        VoiceData decoder(sentVoice);
        QVERIFY(decoder.decodeDump(host->sent.back().data(), host->sent.back().size()));
        QCOMPARE(int(fieldOf(sentVoice.common)), stored);
    }

    void everyKeystrokeIsAnEntry()
    {
        type("tfAttack", "63");
        QLineEdit* box = child<QLineEdit>("tfAttack");
        QTest::keyClick(box, Qt::Key_Return);  // a new entry begins
        box->selectAll();
        const std::size_t sends = host->sent.size();
        QTest::keyClick(box, Qt::Key_6);  // "6" is stored and sent at once ...
        QCOMPARE(int(common().attack), 6);
        QCOMPARE(host->sent.size(), sends + 1);
        QTest::keyClick(box, Qt::Key_4);  // ... "64" is out of range: back to 63
        QCOMPARE(int(common().attack), 63);
        QCOMPARE(box->text(), QStringLiteral("63"));
        QCOMPARE(child<UpDown>("udAttack")->position(), 63);
        QCOMPARE(host->sent.size(), sends + 2);  // the instrument is back at 63 too
        box->selectAll();
        // Typing "-12" passes through "-" and "-1", each stored at once, and ends at −12.
        QTest::keyClicks(box, "-12");
        QCOMPARE(int(common().attack), -12);
        QCOMPARE(child<UpDown>("udAttack")->position(), -12);
    }

    void stepping()
    {
        // −62 stepped down four times stops at −64, the bottom of the range.
        type("tfAttack", "-62");
        QToolButton* down = child<UpDown>("udAttack")->findChild<QToolButton*>("down");
        for (int i = 0; i < 4; ++i)
            QTest::mouseClick(down, Qt::LeftButton);
        QCOMPARE(int(common().attack), -64);
        QCOMPARE(child<QLineEdit>("tfAttack")->text(), QStringLiteral("-64"));
        QCOMPARE(child<UpDown>("udAttack")->position(), -64);

        QToolButton* up = child<UpDown>("udBendRange")->findChild<QToolButton*>("up");
        // 11 stepped up three times stops at 12.
        type("tfBendRange", "11");
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(up, Qt::LeftButton);
        QCOMPARE(int(common().bendRange), 12);
    }

    void attackAndReleaseRedrawBothElementEditors()
    {
        // Attack and release change both element editors' envelope drawings, which are redrawn FM
        // first, then AWM.
        type("tfAttack", "5");
        QCOMPARE(redraws, (std::vector<std::string>{"FM", "AWM"}));
        redraws.clear();
        type("tfRelease", "70");  // rejected: still redrawn
        QVERIFY(redraws.size() >= 2);
        QCOMPARE(redraws[0], std::string("FM"));
        QCOMPARE(redraws[1], std::string("AWM"));
        redraws.clear();
        // Bend range draws no envelope, so neither drawer is asked to redraw.
        type("tfBendRange", "3");
        QVERIFY(redraws.empty());
    }

    void nameIsPaddedAndSevenBit()
    {
        type("tfVoiceName", "Horns");
        // Five letters are padded with spaces to the eight name bytes, and the terminator byte is
        // 0.
        QCOMPARE(QByteArray(common().name, 8), QByteArray("Horns   "));
        QCOMPARE(int(common().nameTerminator), 0);
        QTest::sendKeyEvent(QTest::Click, child<QLineEdit>("tfVoiceName"), Qt::Key_unknown,
                            QString::fromUtf8("\xC3\xA9"), Qt::NoModifier);  // refused
        QCOMPARE(QByteArray(common().name, 8), QByteArray("Horns   "));

        // A refresh shows foreign characters as spaces and leaves the voice
        // as it is; the next edit of the name stores printable ones only.
        std::memcpy(host->voiceParams.common.name, "Ch\xE9vre\x01", 8);
        const VoiceParameters before = host->voiceParams;
        window->updateDisplay();
        QCOMPARE(child<QLineEdit>("tfVoiceName")->text(), QStringLiteral("Ch vre "));
        // Showing the name must not write the spaces back into the voice.
        QCOMPARE(std::memcmp(&before, &host->voiceParams, sizeof before), 0);
        QLineEdit* name = child<QLineEdit>("tfVoiceName");
        name->setFocus();
        name->end(false);
        // One keystroke writes the whole shown text back: the foreign bytes become spaces, and x
        // takes the eighth place.
        QTest::keyClick(name, Qt::Key_X);
        QCOMPARE(QByteArray(common().name, 8), QByteArray("Ch vre x"));
    }

    void comboBoxesAndCheckBoxes()
    {
        QComboBox* fx = child<QComboBox>("cbFXType");
        fx->setFocus();
        // End chooses the last item, index 15, "Distortion & Reverb".
        QTest::keyClick(fx, Qt::Key_End);
        QCOMPARE(fx->currentText(), QStringLiteral("Distortion & Reverb"));
        QCOMPARE(int(common().effectType), 15);
        QComboBox* config = child<QComboBox>("cbVoiceConfig");
        config->setFocus();
        QTest::keyClick(config, Qt::Key_Down);
        QCOMPARE(config->currentText(), QStringLiteral("A-B-C-D"));
        QCOMPARE(int(common().voiceConfig), 1);

        QCheckBox* wheelPm = child<QCheckBox>("cbModWheelPM");
        // The click lands 6 pixels from the left edge and toggles the stored flag each time.
        QTest::mouseClick(wheelPm, Qt::LeftButton, {}, QPoint(6, wheelPm->height() / 2));
        QCOMPARE(int(common().wheelPm), 1);
        QTest::mouseClick(wheelPm, Qt::LeftButton, {}, QPoint(6, wheelPm->height() / 2));
        QCOMPARE(int(common().wheelPm), 0);
        // Each of the four changes above is sent once.
        QCOMPARE(host->sent.size(), std::size_t{4});
    }

    void sendRules()
    {
        // With automatic sending off, the edits are only stored. The button then sends one dump,
        // whose bytes from offset 19 hold the name.
        host->autoSendOn = false;
        type("tfBendRange", "7");
        type("tfVoiceName", "Quiet");
        QTest::mouseClick(child<QCheckBox>("cbAftertouchAM"), Qt::LeftButton, {}, QPoint(6, 6));
        QVERIFY(host->sent.empty());
        QTest::mouseClick(child<QPushButton>("bSendVoice"), Qt::LeftButton);
        QCOMPARE(host->sent.size(), std::size_t{1});
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(&host->sent[0][19]), 5), QByteArray("Quiet"));

        // A refresh shows the changed voice in the boxes, up-downs and check boxes. It sends
        // nothing, even with automatic sending on, and leaves the voice as it was.
        host->autoSendOn = true;
        host->sent.clear();
        VoiceCommonParams& c = host->voiceParams.common;
        c.attack = -20;
        c.bendRange = 2;
        c.atLevel = 1;
        std::memcpy(c.name, "Other   ", 8);
        window->updateDisplay();
        QVERIFY(host->sent.empty());
        QCOMPARE(child<QLineEdit>("tfAttack")->text(), QStringLiteral("-20"));
        QCOMPARE(child<UpDown>("udAttack")->position(), -20);
        QVERIFY(child<QCheckBox>("cbAftertouchLevel")->isChecked());
        QCOMPARE(int(c.attack), -20);
    }

    void emptyBoxStoresNothingAndShowsTheValueOnLeaving()
    {
        type("tfBendRange", "9");
        const std::size_t sends = host->sent.size();
        // While the box stays empty, nothing is stored or sent; the next keystroke in it is stored
        // at once.
        type("tfBendRange", "");
        QCOMPARE(child<QLineEdit>("tfBendRange")->text(), QString());
        QCOMPARE(int(common().bendRange), 9);
        QCOMPARE(host->sent.size(), sends);
        QTest::keyClicks(child<QLineEdit>("tfBendRange"), "4");
        QCOMPARE(int(common().bendRange), 4);
        // A lone minus sign stores 0, and leaving the box shows that 0.
        type("tfAttack", "-");
        QCOMPARE(int(common().attack), 0);
        child<QLineEdit>("tfBendRange")->setFocus();
        QCOMPARE(child<QLineEdit>("tfAttack")->text(), QStringLiteral("0"));
    }

    void buttons()
    {
        QTest::mouseClick(child<QPushButton>("HelpButton"), Qt::LeftButton);
        // The help button asks the host for help context 10.
        QCOMPARE(host->helpContexts, std::vector<int>{10});
        QTest::mouseClick(child<QPushButton>("bGetVoice"), Qt::LeftButton);
        QCOMPARE(host->getVoiceCalls, 1);
        QTest::mouseClick(child<QPushButton>("bClose"), Qt::LeftButton);
        QVERIFY(window->isHidden());
    }

    // The effect's numbers are those of the voice's layout: a TG-33 voice
    // (the first of a real TG-33 bank, effect balance 55 and send 127) shows
    // its balance and send where an SY voice (the same voice converted,
    // depth 5) shows its depth. Each is shown after a voice of the other
    // layout, so the switch goes both ways; the window keeps its size and
    // clips nothing, and typing into a box changes its field alone.
    void effectNumbersFollowTheLayout_data()
    {
        // shown holds pairs of a box name and its expected text. The up-down with the same name,
        // prefixed "ud", must show the same number.
        QTest::addColumn<bool>("tg33");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QString>("typedInto");
        QTest::addColumn<int>("typed");
        QTest::newRow("TG-33") << true << QStringList{"tfFXBalance", "55", "tfFXSend", "127"}
                               << QStringList{"tfFXDepth"} << "tfFXBalance" << 100;
        QTest::newRow("SY") << false << QStringList{"tfFXDepth", "5"} << QStringList{"tfFXBalance", "tfFXSend"}
                            << "tfFXDepth" << 2;
    }
    void effectNumbersFollowTheLayout()
    {
        QFETCH(bool, tg33);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, hidden);
        QFETCH(QString, typedInto);
        QFETCH(int, typed);
        // Reads the first voice of the fixture bank, which must decode and carry the expected
        // name, then makes its SY conversion.
        const BankRead bank = readVoiceBankFile(MORVANE_FIXTURES "/tg33-bank-backup.syx");
        VoiceParameters tgVoice{};
        QVERIFY(bank.bank.decode(0, tgVoice));
        QCOMPARE(QByteArray(tgVoice.common.name, 8), QByteArray("WispaRev"));
        const VoiceParameters syVoice = convertedVoice(tgVoice, DumpLayout::Sy);
        // The voice of the other layout is shown first, so each row switches from the opposite
        // layout.
        host->voiceParams = tg33 ? syVoice : tgVoice;
        window->updateDisplay();
        host->voiceParams = tg33 ? tgVoice : syVoice;
        window->updateDisplay();
        QApplication::processEvents();  // the layout settles as on screen

        for (qsizetype i = 0; i < shown.size(); i += 2) {
            const QByteArray box = shown[i].toLatin1();
            // tfFXBalance pairs with udFXBalance: the "tf" prefix is swapped for "ud".
            const QByteArray upDown = "ud" + box.mid(2);
            QVERIFY2(child<QLineEdit>(box)->isVisible() && child<UpDown>(upDown)->isVisible(), box);
            QCOMPARE(child<QLineEdit>(box)->text(), shown[i + 1]);
            QCOMPARE(child<UpDown>(upDown)->position(), shown[i + 1].toInt());
        }
        for (const QString& box : hidden) {
            QVERIFY2(!child<QLineEdit>(box.toLatin1())->isVisible(), qPrintable(box));
            QVERIFY2(!child<UpDown>("ud" + box.toLatin1().mid(2))->isVisible(), qPrintable(box));
        }
        QStringList captions;
        for (QLabel* label : window->findChildren<QLabel*>())
            if (label->isVisible())
                captions << label->text();
        QCOMPARE(captions.contains("Effect balance"), tg33);
        QCOMPARE(captions.contains("Effect send"), tg33);
        QCOMPARE(captions.contains("Depth:"), !tg33);

        // Both layouts keep the same window size. Every visible control must lie inside its
        // parent, and no visible label may be narrower than its text needs.
        QCOMPARE(window->size(), QSize(432, 208));
        for (QWidget* w : window->findChildren<QWidget*>()) {
            if (!w->isVisible() || w->isWindow())
                continue;
            const QString what = w->objectName() + " " + w->metaObject()->className();
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(what + " sticks out"));
            if (auto* label = qobject_cast<QLabel*>(w))
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text() + " is cut"));
        }
        QDir().mkpath(MORVANE_GRAB_DIR);
        window->grab().save(QDir(MORVANE_GRAB_DIR)
                                .filePath(tg33 ? "voice-common-edit-tg33.png" : "voice-common-edit-sy.png"));

        // Only the typed field differs from the shown voice, so sameVoice proves that typing
        // touched nothing else. The edit is recorded under the field's name.
        VoiceParameters expected = host->voiceParams;
        (tg33 ? expected.common.effectBalance : expected.common.effectDepth) = static_cast<std::uint8_t>(typed);
        type(typedInto.toLatin1(), QString::number(typed));
        QVERIFY(test::sameVoice(host->voiceParams, expected));
        QCOMPARE(host->edits.back().first, std::string(tg33 ? "Effect balance" : "Effect depth"));
        QVERIFY(!host->sent.empty());
    }

    // The Tab key reads the effect row left to right, also the numbers the
    // window hid when it was first shown (it opened on an SY voice).
    void tabReadsTheEffectRowLeftToRight()
    {
        // Follows the focus chain from the window back round to it, keeping the effect controls
        // that Tab reaches and that the layout has not hidden.
        const auto effectsInTabOrder = [this] {
            QStringList names;
            for (QWidget* w = window->nextInFocusChain(); w != window.get(); w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisibleTo(window.get())
                    && (w->objectName().startsWith("tfFX") || w->objectName().startsWith("cbFX")))
                    names << w->objectName();
            return names;
        };
        // The window opens on an SY voice, so only the depth box follows the effect type.
        QCOMPARE(effectsInTabOrder(), (QStringList{"cbFXType", "tfFXDepth"}));
        // Switching to the TG-33 layout puts balance and send into the chain in place of depth,
        // read left to right.
        host->voiceParams.layout = DumpLayout::Tg33;
        window->updateDisplay();
        QCOMPARE(effectsInTabOrder(), (QStringList{"cbFXType", "tfFXBalance", "tfFXSend"}));
    }

    void looksRight()
    {
        // Checks the title and fixed size; the grab is saved for viewing and its result is not
        // checked.
        QCOMPARE(window->windowTitle(), QStringLiteral("Morvane - Voice common"));
        QCOMPARE(window->size(), QSize(432, 208));
        QDir().mkpath(MORVANE_GRAB_DIR);
        window->grab().save(QDir(MORVANE_GRAB_DIR).filePath("voice-common-edit.png"));
    }
};

// QTEST_MAIN makes the main function, with the QApplication that widgets need, and runs this one
// class.
QTEST_MAIN(VoiceCommonEditTest)
#include "VoiceCommonEditTest.moc"
