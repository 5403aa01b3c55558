/*
 * Builds the voice common window: the name, the element configuration, the effect, the aftertouch
 * and mod wheel assignments, the pitch bend range and the global envelope adjustments. The bound
 * controls read and write the host's current voice through the common() getter on each access, so
 * refreshControls only has to refresh them. The name box is kept apart from the bindings: it is
 * filtered to printable 7-bit characters, padded with spaces into the fixed name array and sent
 * under its own undo key. Of the effect numbers, only those the voice's layout holds are shown,
 * and changes to attack or release redraw the envelope pictures handed over through
 * setEnvelopeDrawers.
 */
#include "TVoiceCommonEdit.h"

#include "EffectNames.h"
#include "NumberField.h"
#include "UpDown.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace morvane {

namespace {

// The name's length comes from the stored field itself, so the box's limit and the copy loops
// follow its size.
constexpr int kNameLength = sizeof(VoiceCommonParams::name);

// The instrument shows printable 7-bit characters only: anything else is
// refused in the box and shown as a space.
bool isNameCharacter(QChar ch)
{
    // Only 0x20 (space) to 0x7E (tilde) pass.
    return ch.unicode() >= 0x20 && ch.unicode() <= 0x7E;
}

} // namespace

TVoiceCommonEdit::TVoiceCommonEdit(EditorHost& host, QWidget* parent)
    : EditorWindow(host, QStringLiteral("VoiceCommonEdit"), QStringLiteral("Morvane - Voice common"), kHelpContext,
                   parent)
{
    // Calling host_.voice() each time makes every binding follow whatever voice the host holds
    // now.
    auto common = [this]() -> VoiceCommonParams& { return host_.voice().common; };

    tfVoiceName = new QLineEdit(this);
    tfVoiceName->setObjectName(QStringLiteral("tfVoiceName"));
    tfVoiceName->setToolTip(QStringLiteral("Name of the voice"));
    tfVoiceName->setMaxLength(kNameLength);
    // The validator refuses any character outside the printable range as it is typed, and no more
    // than eight are accepted.
    tfVoiceName->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[\\x20-\\x7E]{0,8}")), tfVoiceName));
    tfVoiceName->setFixedWidth(64);
    // textEdited fires only on typing, not on setText, so refreshControls does not start a send.
    connect(tfVoiceName, &QLineEdit::textEdited, this, &TVoiceCommonEdit::tfVoiceNameChange);

    QWidget* cbVoiceConfig = list("cbVoiceConfig", itemsOf(kVoiceConfigNames),
                                  field([=]() -> auto& { return common().voiceConfig; }), kAsStored,
                                  "Sets the number of elements in this voice").widget();
    QWidget* cbFXType = list("cbFXType", itemsOf(kEffectNames), field([=]() -> auto& { return common().effectType; }),
                             kAsStored, "Selects the effect type").widget();
    auto checkBox = [&](const char* name, const char* text, auto locate, const char* tip) {
        return check(name, text, field(locate), tip).widget();
    };
    QWidget* cbAftertouchAM = checkBox("cbAftertouchAM", "Assign to AM", [=]() -> auto& { return common().atAm; },
                                       "Sets aftertouch to control tremolo");
    QWidget* cbAftertouchPM = checkBox("cbAftertouchPM", "Assign to PM", [=]() -> auto& { return common().atPm; },
                                       "Sets aftertouch to control vibrato");
    QWidget* cbAftertouchLevel = checkBox("cbAftertouchLevel", "Assign to level",
                                          [=]() -> auto& { return common().atLevel; },
                                          "Sets aftertouch to control volume");
    QWidget* cbModWheelAM = checkBox("cbModWheelAM", "Assign to AM", [=]() -> auto& { return common().wheelAm; },
                                     "Sets the modulation wheel to control tremolo");
    QWidget* cbModWheelPM = checkBox("cbModWheelPM", "Assign to PM", [=]() -> auto& { return common().wheelPm; },
                                     "Sets the modulation wheel to control vibrato");

    NumberField& fxDepth = number("tfFXDepth", "udFXDepth", field([=]() -> auto& { return common().effectDepth; }),
                                  kAsStored, std::nullopt, "Sets the amount of effect (0 to 7)");
    NumberField& fxBalance = number("tfFXBalance", "udFXBalance",
                                    field([=]() -> auto& { return common().effectBalance; }));
    NumberField& fxSend = number("tfFXSend", "udFXSend", field([=]() -> auto& { return common().effectSend; }));
    // Builds the tooltip from the field's stored limits, so it reads "... (min to max)" with the
    // field's own range.
    auto sayRange = [](NumberField& f, const char* what) {
        f.box().setToolTip(QStringLiteral("%1 (%2 to %3)")
                               .arg(QLatin1String(what))
                               .arg(f.field().storedMin())
                               .arg(f.field().storedMax()));
    };
    sayRange(fxBalance, "Sets the balance of the effect sound against the direct sound");
    sayRange(fxSend, "Sets how much of the voice goes to the effect");
    NumberField& bendRange = number("tfBendRange", "udBendRange",
                                    field([=]() -> auto& { return common().bendRange; }), kAsStored, std::nullopt,
                                    "Sets the maximum range of the pitch wheel in semitones (0 to 12)");
    NumberField& aftertouchPitch = number("tfAftertouchPitch", "udAftertouchPitch",
                                          field([=]() -> auto& { return common().atPitch; }), kAsStored, std::nullopt,
                                          "Sets the maximum aftertouch pitch bend in semitones (-12 to 12)");
    NumberField& attack = number("tfAttack", "udAttack", field([=]() -> auto& { return common().attack; }), kAsStored,
                                 std::nullopt, "Sets the amount by which to alter each element's attack rate (-64 to 63)");
    NumberField& release = number("tfRelease", "udRelease", field([=]() -> auto& { return common().release; }),
                                  kAsStored, std::nullopt,
                                  "Sets the amount by which to alter each element's release rate (-64 to 63)");
    // The attack and release adjustments change the envelope drawings in other windows, so both
    // redraw them on entry.
    connect(&attack, &BoundControl::entered, this, &TVoiceCommonEdit::redrawEnvelopes);
    connect(&release, &BoundControl::entered, this, &TVoiceCommonEdit::redrawEnvelopes);

    auto pair = [](NumberField& f) { return row({&f.box(), f.upDown()}); };
    auto* aftertouch = new QVBoxLayout;
    aftertouch->setSpacing(0);
    aftertouch->addWidget(cbAftertouchAM);
    aftertouch->addWidget(cbAftertouchPM);
    aftertouch->addWidget(cbAftertouchLevel);
    aftertouch->addLayout(row({label("Pitch: "), &aftertouchPitch.box(), aftertouchPitch.upDown()}));
    auto* wheel = new QVBoxLayout;
    wheel->setSpacing(0);
    wheel->addWidget(cbModWheelAM);
    wheel->addWidget(cbModWheelPM);
    // An SY voice has one effect depth, a TG-33 voice an effect balance and
    // an effect send in its place: each number is one piece with its
    // caption, and refreshControls shows the pieces of the voice's layout.
    auto effectNumber = [&](const char* caption, NumberField& f) {
        // Wrapping caption, box and arrows in one widget lets refreshControls hide or show the
        // whole number at once; the pieces are recorded in reading order: depth, balance, send.
        auto* piece = new QWidget(this);
        auto* line = row({label(caption), &f.box(), f.upDown()}, false);
        // Puts three pixels between the caption and the box.
        line->insertSpacing(1, 3);
        line->setContentsMargins(10, 0, 0, 0);
        piece->setLayout(line);
        effectNumbers_.push_back({&f, piece});
        return piece;
    };
    // Kept so that showEvent can start the effect numbers' tab order from the type list.
    cbFXType_ = cbFXType;
    auto* effects = row({label("Type: "), cbFXType, effectNumber("Depth:", fxDepth),
                         effectNumber("Effect balance", fxBalance), effectNumber("Effect send", fxSend)});
    auto* adjust = new QGridLayout;
    adjust->setSpacing(2);
    adjust->addWidget(label("Attack: "), 0, 0);
    adjust->addLayout(pair(attack), 0, 1);
    adjust->addWidget(label("Release: "), 1, 0);
    adjust->addLayout(pair(release), 1, 1);

    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // The assignments' texts need the room; the captions of the other
    // columns set their least widths.
    grid->setColumnStretch(1, 1);
    grid->addWidget(group(" Name ", row({tfVoiceName}), this), 0, 0);
    grid->addWidget(group(" Configuration ", row({cbVoiceConfig}), this), 1, 0);
    grid->addWidget(group(" Pitch bend ", pair(bendRange), this), 2, 0);
    grid->addWidget(group(" Aftertouch ", aftertouch, this), 0, 1, 3, 1);
    grid->addWidget(group(" Mod wheel ", wheel, this), 0, 2);
    grid->addWidget(group(" Global envelope adjust ", adjust, this), 1, 2, 2, 1);
    auto* top = new QHBoxLayout;
    top->setSpacing(3);
    top->addLayout(grid);
    auto* buttons = makeButtonColumn();
    buttons->insertSpacing(0, 8);
    top->addLayout(buttons);
    // The effects run the whole width, under the buttons too: the TG-33's
    // two numbers need the room.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 0, 3, 4);
    layout->setSpacing(2);
    layout->addLayout(top);
    layout->addWidget(group(" Effects ", effects, this));

    // The window has one fixed size whether one or two effect numbers are shown.
    setFixedSize(432, 208);
}

// Until this is called both drawers are null, and redrawEnvelopes skips them.
void TVoiceCommonEdit::setEnvelopeDrawers(EnvelopeDrawer* fmEdit, EnvelopeDrawer* awmEdit)
{
    fmDrawer_ = fmEdit;
    awmDrawer_ = awmEdit;
}

void TVoiceCommonEdit::refreshControls()
{
    const VoiceCommonParams& c = host_.voice().common;
    QString name;
    // Copies up to the first NUL or kNameLength characters and shows anything unprintable as a
    // space; a stored "Piano" followed by NULs shows as "Piano".
    for (int i = 0; i < kNameLength && c.name[i] != '\0'; ++i) {
        const QChar ch = QChar::fromLatin1(c.name[i]);
        name += isNameCharacter(ch) ? ch : QLatin1Char(' ');
    }
    tfVoiceName->setText(name);
    for (const EffectNumber& number : effectNumbers_) {
        const bool present = number.control->inVoice();
        // isHidden() equal to present means the piece is in the wrong state, so visibility is
        // changed only when it must be.
        if (number.piece->isHidden() == present)
            number.piece->setVisible(present);
    }
    refreshBindings();
}

void TVoiceCommonEdit::showEvent(QShowEvent* event)
{
    EditorWindow::showEvent(event);
    // The reading order comes from where the controls lie when the window
    // is first shown, and the effect numbers the voice's layout hides then
    // lie nowhere: they follow the type list, in the order they read.
    QWidget* previous = cbFXType_;
    for (const EffectNumber& number : effectNumbers_) {
        // Links the type list to depth, balance and send in that order, whichever of them are
        // visible.
        QWidget::setTabOrder(previous, &number.control->box());
        previous = &number.control->box();
    }
}

// Rebuilds the whole stored name from the box: the typed characters come first and every position
// up to kNameLength after them is padded with a space, so "Pad" fills the first three bytes and
// spaces fill the rest. No NUL goes into the name itself.
void TVoiceCommonEdit::tfVoiceNameChange()
{
    VoiceCommonParams& c = host_.voice().common;
    const QString text = tfVoiceName->text();
    for (int i = 0; i < kNameLength; ++i) {
        const QChar ch = i < text.size() ? text[i] : QLatin1Char(' ');
        c.name[i] = isNameCharacter(ch) ? static_cast<char>(ch.unicode()) : ' ';
    }
    // The terminator after the name is always written as zero.
    c.nameTerminator = 0;
    // Every keystroke in the box is sent under the same key, "common.name".
    sendIfReady("Voice name", "common.name");
}

void TVoiceCommonEdit::redrawEnvelopes()
{
    // Either drawer may be missing; only those handed over are redrawn.
    for (EnvelopeDrawer* drawer : {fmDrawer_, awmDrawer_})
        if (drawer != nullptr)
            drawer->drawEnvelope();
}

} // namespace morvane
