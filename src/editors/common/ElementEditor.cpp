/*
 * Builds the shared parts of an element editor window: the tone group with its response bars, the
 * LFO, the envelope with its scalings and picture, level and pan, and the options. Each bound
 * field is reached through a lambda that asks for element() or envelope() at the moment of access,
 * so the same controls follow whichever element the window shows. The envelope type list is not
 * bound. envTypeChosen stores the choice, and refreshControls shows it. Level and rate edits may
 * switch the type to user, and those edits also keep the peak stage and picture current. The
 * envelope delay sits in the voice's common part, so a partner window is told when it changes.
 */
#include "ElementEditor.h"

#include "EnvelopePanel.h"
#include "NumberField.h"
#include "UpDown.h"

#include <algorithm>
#include <iterator>

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace morvane {

ElementEditor::ElementEditor(EditorHost& host, const QString& objectName, const QString& caption, int helpContext,
                             QWidget* parent)
    : EditorWindow(host, objectName, caption, helpContext, parent)
{
}

// Each cell takes two grid columns: the caption and then its content. With columns = 2, index 3
// lands in row 1 at columns 2 and 3. A cell without a caption spreads its content over both
// columns, aligned right.
QGridLayout* ElementEditor::captionGrid(const Cells& cells, int columns)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(1);
    int index = 0;
    for (const auto& [caption, content] : cells) {
        const int r = index / columns;
        const int c = 2 * (index % columns);
        if (caption != nullptr) {
            grid->addWidget(caption, r, c, Qt::AlignRight);
            grid->addLayout(content, r, c + 1);
        } else {
            grid->addLayout(content, r, c, 1, 2, Qt::AlignRight);
        }
        ++index;
    }
    return grid;
}

QHBoxLayout* ElementEditor::boxAndUpDown(NumberField& field)
{
    return row({&field.box(), field.upDown()}, false);
}

// The list is left unbound, so the window itself connects it and keeps it refreshed.
QComboBox* ElementEditor::waveList(const QStringList& names)
{
    QComboBox* list = plainList("cbWaveform", names);
    list->setFixedWidth(86);
    return list;
}

// Waveform and pitch fill the first row. The window's own fields follow, two cells to a row, with
// the response bars to the right of the grid.
QGroupBox* ElementEditor::toneGroup(QComboBox* waves, const Cells& fields)
{
    NumberField& pitch = number("tfPitch", "udPitch", field([this]() -> auto& { return element().pitch; }), kAsStored,
                                std::nullopt, "Shifts the pitch of the element in semi-tones (-12 to + 12)");
    Cells cells{{label("Waveform: "), row({waves}, false)}, {label("Pitch: "), boxAndUpDown(pitch)}};
    cells.insert(cells.end(), fields.begin(), fields.end());
    QGridLayout* grid = captionGrid(cells, 2);
    grid->setVerticalSpacing(3);
    auto* tone = new QHBoxLayout;
    tone->setSpacing(10);
    tone->addLayout(grid);
    tone->addWidget(responseBars());
    return group(" Tone ", tone, this);
}

// The two bars differ only in field, name, tip and pictures. The velocity flag picks which field
// is bound, and a pictogram strip sits under each bar.
QWidget* ElementEditor::responseBars()
{
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    const struct {
        const char* caption;
        const char* name;
        const char* tip;
        const std::array<Pictogram, 3>& pictures;
        bool velocity;
    } bars[] = {
        {"Velocity response: ", "tbVelResp", "Sets the element's response to key velocity", kVelocityPictograms, true},
        {"Aftertouch response: ", "tbATResp", "Sets the element's response to key pressure", kAftertouchPictograms,
         false},
    };
    int column = 0;
    for (const auto& b : bars) {
        FieldRef f = b.velocity ? field([this]() -> auto& { return element().velResp; })
                                : field([this]() -> auto& { return element().atResp; });
        BoundSlider& bar = trackBar(b.name, Qt::Horizontal, std::move(f), kAsStored, std::nullopt, b.tip);
        bar.slider().setFixedWidth(130);
        grid->addWidget(label(b.caption), 0, column);
        grid->addWidget(bar.widget(), 1, column);
        grid->addWidget(pictogramStrip(b.pictures, Qt::Horizontal, this), 2, column);
        ++column;
    }
    return box;
}

// `rows` hands the caller the group's grid, with the fields in row 0, so the window can add its
// own rows below at the group's full width.
QGroupBox* ElementEditor::lfoGroup(const std::array<Pictogram, 5>& waves, int delayTypedMax, const char* delayTip,
                                   QGridLayout*& rows)
{
    auto el = [this]() -> ElementParams& { return element(); };
    NumberField& speed = number("tfLFOSpeed", "udLFOSpeed", field([=]() -> auto& { return el().lfoSpeed; }),
                                kAsStored, std::nullopt, "Sets the LFO Speed (0 to 31)");
    NumberField& delay = number("tfLFODelay", "udLFODelay", field([=]() -> auto& { return el().lfoDelay; }), kAsStored,
                                ShownRange{0, delayTypedMax}, delayTip);
    // The box accepts values from 0 to delayTypedMax, but the up-down arrows step over 0 to 127.
    delay.setUpDownRange({0, 127});
    NumberField& rate = number("tfLFORate", "udLFORate", field([=]() -> auto& { return el().lfoRate; }),
                               kInverted127, ShownRange{0, 127});
    NumberField& am = number("tfLFOAMDepth", "udLFOAMDepth", field([=]() -> auto& { return el().lfoAmDepth; }),
                             kAsStored, std::nullopt, "Sets the amount of tremolo (0 to 15)");
    NumberField& pm = number("tfLFOPMDepth", "udLFOPMDepth", field([=]() -> auto& { return el().lfoPmDepth; }),
                             kAsStored, std::nullopt, "Sets the amount of vibrato (0 to 31)");
    BoundSlider& wave = trackBar("tbLFOWaveform", Qt::Vertical, field([=]() -> auto& { return el().lfoWaveform; }),
                                 kAsStored, std::nullopt, "Selects the LFO waveform");
    // At five pictogram heights, the bar's positions line up with the five waveform pictures
    // beside it.
    wave.slider().setFixedHeight(5 * kPictogramHeight);

    QGridLayout* fields = captionGrid({{label("Speed: "), boxAndUpDown(speed)},
                                       {label("Delay: "), boxAndUpDown(delay)},
                                       {label("Rate: "), boxAndUpDown(rate)},
                                       {label("AM depth: "), boxAndUpDown(am)},
                                       {label("PM depth: "), boxAndUpDown(pm)}},
                                      1);
    // The window's own rows go under the fields and the waveform bar, the
    // whole width of the group.
    rows = new QGridLayout;
    rows->setHorizontalSpacing(4);
    rows->setVerticalSpacing(1);
    rows->addLayout(fields, 0, 0);
    // The stretching empty column pushes the waveform bar and its pictures to the group's right
    // edge.
    rows->setColumnStretch(1, 1);
    rows->addWidget(wave.widget(), 0, 2);
    rows->addWidget(pictogramStrip(waves, Qt::Vertical, this), 0, 3, Qt::AlignTop);
    return group(" Low Frequency Oscillator ", rows, this);
}

QGroupBox* ElementEditor::envelopeGroup(QSize pictureSize, int levelTop)
{
    // Scalings: the level bar with its 16 curves, "Scaling" spelt downwards,
    // the 8 rate curves and the rate bar.
    BoundSlider& levelBar = trackBar("tbLevelScaling", Qt::Vertical, field([this]() -> auto& { return levelScaling(); }),
                                     kAsStored, std::nullopt, "Sets the envelope level scaling to pitch");
    BoundSlider& rateBar = trackBar("tbRateScaling", Qt::Vertical, field([this]() -> auto& { return rateScaling(); }),
                                    kAsStored, ShownRange{0, 7}, "Sets the envelope rate scaling to pitch");
    // The heights, 16 and 8 pictograms, match the strips of 16 level curves and 8 rate curves next
    // to the bars.
    levelBar.slider().setFixedHeight(16 * kPictogramHeight);
    rateBar.slider().setFixedHeight(8 * kPictogramHeight);
    for (BoundSlider* bar : {&levelBar, &rateBar})
        connect(bar, &BoundControl::entered, this, [this] {
            if (editsSetUserType())
                setUserType();
        });
    auto* letters = new QVBoxLayout;
    letters->setSpacing(0);
    letters->addStretch();
    for (const char* letter : {"S", "c", "a", "l", "i", "n", "g"})
        letters->addWidget(label(letter), 0, Qt::AlignHCenter);
    letters->addStretch();
    auto* scaling = new QGridLayout;
    scaling->setSpacing(1);
    scaling->addWidget(levelBar.widget(), 0, 0, Qt::AlignTop);
    scaling->addWidget(pictogramStrip(kLevelScalingPictograms, Qt::Vertical, this), 0, 1, Qt::AlignTop);
    scaling->addLayout(letters, 0, 2);
    scaling->addWidget(pictogramStrip(kRateScalingPictograms, Qt::Vertical, this), 0, 3, Qt::AlignTop);
    scaling->addWidget(rateBar.widget(), 0, 4, Qt::AlignTop);
    scaling->addWidget(label("  Level "), 1, 0, 1, 2);
    scaling->addWidget(label("Rate  "), 1, 3, 1, 2, Qt::AlignRight);
    scaling->setRowStretch(2, 1);

    // Type and delay.
    cbEnvType = plainList("cbEnvType", itemsOf(kEnvelopeTypeNames));
    // activated fires only on the user's choice, so setting the index from refreshControls does
    // not call envTypeChosen.
    connect(cbEnvType, &QComboBox::activated, this, &ElementEditor::envTypeChosen);
    BoundCheck& delaySwitch = check("cbEnvelopeDelay", " Delay: ", field([this]() -> auto& { return envelope().delayOn; }),
                                    "Selects whether the start of the attack is delayed");
    delaySwitch.box().setLayoutDirection(Qt::RightToLeft);  // the text stands left of the box
    // Switching the delay enables or disables the delay box and redraws the picture with or
    // without the delay.
    connect(&delaySwitch, &BoundControl::entered, this, [this] {
        showDelayEnabled();
        drawEnvelope();
    });
    envelopeDelay_ = &number("tfEnvelopeDelay", "udEnvelopeDelay",
                             field([this]() -> auto& { return host_.voice().common.envDelay; }));
    // The delay lives in the voice's common part, which both elements share. The partner window
    // must therefore show the new value and redraw its own picture.
    connect(envelopeDelay_, &BoundControl::entered, this, [this] {
        drawEnvelope();
        if (partner_ != nullptr)
            partner_->envDelayChanged();
    });

    // Levels and rates.
    const struct {
        const char* box;
        const char* upDown;
        const char* caption;
        const char* tip;
        std::uint8_t EnvelopeParams::*member;
        bool level;
    } entries[] = {
        {"tfLevelInitial", "udLevelInitial", "Initial: ", "Sets the initial level of the envelope (0 to 127)",
         &EnvelopeParams::initialLevel, true},
        {"tfLevelAttack", "udLevelAttack", "Attack: ",
         "Sets the level of the envelope after the attack stage (0 to 127)", &EnvelopeParams::attackLevel, true},
        {"tfLevelDecay1", "udLevelDecay1", "Decay 1: ",
         "Sets the level of the envelope after the decay 1 stage (0 to 127)", &EnvelopeParams::decay1Level, true},
        {"tfLevelDecay2", "udLevelDecay2", "Decay 2: ",
         "Sets the level of the envelope after the decay 2 stage (0 to 127)", &EnvelopeParams::decay2Level, true},
        {"tfRateAttack", "udRateAttack", "Attack: ",
         "Sets the rate at which the volume changes from initial level to attack level (0 to 63)",
         &EnvelopeParams::attackRate, false},
        {"tfRateDecay1", "udRateDecay1", "Decay 1: ",
         "Sets the rate at which the volume changes from attack level to decay 1 level (0 to 63)",
         &EnvelopeParams::decay1Rate, false},
        {"tfRateDecay2", "udRateDecay2", "Decay 2: ",
         "Sets the rate at which the volume changes from decay 1 level to decay 2 level (0 to 63)",
         &EnvelopeParams::decay2Rate, false},
        {"tfRateRelease", "udRateRelease", "Release: ",
         "Sets the rate at which the volume falls from decay 2 level to silence (0 to 63)",
         &EnvelopeParams::releaseRate, false},
    };
    auto* levels = new QGridLayout;
    auto* rates = new QGridLayout;
    for (QGridLayout* grid : {levels, rates}) {
        grid->setHorizontalSpacing(2);
        grid->setVerticalSpacing(1);
    }
    int index = 0;
    for (const auto& e : entries) {
        const auto member = e.member;
        // Each entry's member pointer is copied into its lambda, so every box binds its own field
        // of the current envelope. Levels are shown in kInverted127 form and rates as stored.
        NumberField& f = number(e.box, e.upDown, field([this, member]() -> auto& { return envelope().*member; }),
                                e.level ? kInverted127 : kAsStored, std::nullopt, e.tip);
        // A typed value switches the type to user only when editsSetUserType allows it. A step
        // with the up-down arrows always switches it.
        connect(&f, &NumberField::keyTyped, this, [this] {
            if (editsSetUserType())
                setUserType();
        });
        connect(&f, &NumberField::stepped, this, &ElementEditor::setUserType);
        // After each stored change, the peak stage is worked out again from the whole envelope,
        // and then the envelope is redrawn.
        connect(&f, &BoundControl::entered, this, [this] {
            updatePeakStage(envelope());
            drawEnvelope();
        });
        QGridLayout* grid = e.level ? levels : rates;
        // Levels hold entries 0 to 3 and rates hold entries 4 to 7, so index % 4 places both sets
        // in rows 0 to 3 of their own grids.
        grid->addWidget(label(e.caption), index % 4, 0, Qt::AlignRight);
        grid->addLayout(boxAndUpDown(f), index % 4, 1);
        ++index;
    }

    auto* picture = new QWidget(this);
    picture->setObjectName(QStringLiteral("envPanel"));
    picture->setToolTip(QStringLiteral("Visual representation of the envelope"));
    // The rule is scoped to this object name, so the panel's children do not take the silver
    // frame.
    picture->setStyleSheet(QStringLiteral("QWidget#envPanel { background-color: silver; border: 1px inset gray; }"));
    picture->setAttribute(Qt::WA_StyledBackground);
    auto* pictureLayout = new QVBoxLayout(picture);
    pictureLayout->setContentsMargins(2, 2, 2, 2);
    envWindow_ = new EnvelopePanel(pictureSize, levelTop, [this]() -> const VoiceCommonParams& { return host_.voice().common; },
                                   picture);
    pictureLayout->addWidget(envWindow_);

    auto* typeRow = row({label("Type: "), cbEnvType, delaySwitch.widget(), &envelopeDelay_->box(), envelopeDelay_->upDown()});
    auto* boxes = new QHBoxLayout;
    boxes->setSpacing(4);
    boxes->addWidget(group(" Levels ", levels, this));
    boxes->addWidget(group(" Rates ", rates, this));
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    right->addLayout(typeRow);
    right->addLayout(boxes);
    right->addWidget(picture, 0, Qt::AlignLeft);
    right->addStretch();
    auto* layout = new QHBoxLayout;
    layout->setSpacing(6);
    layout->addLayout(scaling);
    layout->addLayout(right);
    return group(" Envelope ", layout, this);
}

QGroupBox* ElementEditor::levelPanGroup(FieldRef level, const char* levelTip, BoundSlider*& levelBar)
{
    levelBar = &scrollBar("sbLevel", Qt::Vertical, std::move(level), kAsStored, ShownRange{0, 127}, levelTip);
    BoundSlider& pan = scrollBar("sbPan", Qt::Horizontal, field([this]() -> auto& { return element().pan; }),
                                 kInverted4, ShownRange{0, 4}, "Sets the pan position of the element");
    levelBar->slider().setFixedHeight(90);
    pan.slider().setFixedWidth(64);
    // Each bar's value beside it, kept up to date by the bar itself (also
    // when the editors are refreshed).
    auto valueLabel = [this](const char* name, QAbstractSlider& bar, const QString& widest, auto text) {
        QLabel* shown = label("");
        shown->setObjectName(QString::fromLatin1(name));
        shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(widest) + 2);
        connect(&bar, &QAbstractSlider::valueChanged, shown, [shown, text](int value) { shown->setText(text(value)); });
        shown->setText(text(bar.value()));
        return shown;
    };
    QLabel* levelValue = valueLabel("lbLevelValue", levelBar->slider(), QStringLiteral("127"),
                                    [](int value) { return QString::number(value); });
    // The pan positions from left to right.
    QLabel* panValue = valueLabel("lbPanValue", pan.slider(), QStringLiteral("R2"), [](int position) {
        static constexpr const char* kPlaces[] = {"L2", "L1", "C", "R1", "R2"};
        // The clamp keeps out-of-range positions within the table, so a stored 7 shows "R2".
        return QString::fromLatin1(kPlaces[std::clamp(position, 0, 4)]);
    });
    auto* levelRow = new QHBoxLayout;
    levelRow->setSpacing(4);
    levelRow->addStretch();
    levelRow->addWidget(levelBar->widget());
    levelRow->addWidget(levelValue, 0, Qt::AlignVCenter);
    levelRow->addStretch();
    auto* panRow = new QHBoxLayout;
    panRow->setSpacing(4);
    panRow->addStretch();
    panRow->addWidget(pan.widget());
    panRow->addWidget(panValue);
    panRow->addStretch();
    auto* layout = new QVBoxLayout;
    layout->setSpacing(4);
    layout->addLayout(levelRow);
    layout->addLayout(panRow);
    // The doubled ampersand shows a single "&" in the title instead of marking a shortcut letter.
    return group(" Level && Pan ", layout, this);
}

QGroupBox* ElementEditor::optionsGroup(std::initializer_list<std::pair<const char*, QComboBox*>> lists)
{
    auto* layout = new QVBoxLayout;
    layout->setSpacing(1);
    for (const auto& [caption, list] : lists) {
        layout->addWidget(label(caption));
        layout->addWidget(list);
    }
    return group(" Options ", layout, this);
}

void ElementEditor::arrange(std::initializer_list<QWidget*> left, QGroupBox* lfo, QGroupBox* levelPan,
                            QGroupBox* options, QSize size)
{
    // The window keeps its size; the last group of the left column and the
    // level and pan group take the room the fonts leave, so that no empty
    // strip is left below them.
    auto* leftColumn = new QVBoxLayout;
    leftColumn->setSpacing(2);
    for (QWidget* widget : left)
        leftColumn->addWidget(widget, widget == *std::prev(left.end()) ? 1 : 0);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(6);
    middle->addWidget(levelPan);
    middle->addLayout(makeButtonColumn());
    auto* rightColumn = new QVBoxLayout;
    rightColumn->setSpacing(2);
    rightColumn->addWidget(lfo);
    rightColumn->addLayout(middle, 1);
    rightColumn->addWidget(options);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 4, 4);
    layout->setSpacing(6);
    layout->addLayout(leftColumn);
    layout->addLayout(rightColumn);
    setFixedSize(size);
}

void ElementEditor::refreshControls()
{
    refreshBindings();
    const int type = element().envType;
    // A stored type beyond the list's items shows no selection. The field itself keeps its value
    // until the user picks a type.
    cbEnvType->setCurrentIndex(type < cbEnvType->count() ? type : -1);
    showDelayEnabled();
    drawEnvelope();
}

void ElementEditor::setUserType()
{
    // This stores and shows the user type but sends nothing itself.
    element().envType = kEnvTypeUser;
    cbEnvType->setCurrentIndex(kEnvTypeUser);
}

// The chosen type is stored first. Preset and template choices then overwrite the envelope fields.
// For any type but user, the controls are refreshed without sending so they show the new values.
// The whole change then goes out as a single step named "Envelope type".
void ElementEditor::envTypeChosen(int type)
{
    element().envType = static_cast<std::uint8_t>(type);
    if (type == kEnvTypePreset)
        applyPresetEnvelope();
    else if (type >= kFirstTemplate)
        applyTemplate(type);
    if (type != kEnvTypeUser)
        withoutSending([this] { refreshControls(); });
    sendIfReady("Envelope type");
}

void ElementEditor::showDelayEnabled()
{
    // The delay box and its arrows can be used only while the envelope's delay switch is on.
    const bool on = envelope().delayOn != 0;
    envelopeDelay_->box().setEnabled(on);
    envelopeDelay_->upDown()->setEnabled(on);
}

void ElementEditor::drawEnvelope()
{
    envWindow_->refresh();
}

// Called from the partner window after its own delay edit has been stored and sent. Only the delay
// box and the picture are refreshed, inside withoutSending, so the value is not sent a second
// time.
void ElementEditor::envDelayChanged()
{
    withoutSending([this] {
        envelopeDelay_->refresh();
        drawEnvelope();
    });
}

} // namespace morvane
