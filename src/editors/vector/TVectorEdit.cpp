/*
 * Builds the vector window: two rows of vertical bars, one bar per step, for the AB and CD
 * positions; lists for the selected step, the vector speed and the vector being edited (level or
 * detune); and a path picture. Every control reaches its value through vector() or speed(), which
 * choose the level or detune data each time they are called, so switching vectors needs only a
 * refresh and no rebinding. selectedStep_ is shared state: the bars, the step list and path clicks
 * set it, and the step lists, the repeat tooltip and the path read it whenever they refresh.
 * Changes go out through sendIfReady, and path drags carry their own undo key.
 */
#include "TVectorEdit.h"

#include <string>

#include "EditorStyle.h"
#include "VectorPath.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace morvane {

namespace {

// The bars' row: 50 bars of 9 × 100 pixels, left edges spread from 0 to 616.
constexpr int kBarWidth = 9;
// The bars are placed by hand in a row widget of these fixed sizes, not by a layout.
constexpr int kBarHeight = 100;
constexpr int kRowWidth = 632;
constexpr int kLastBarLeft = 616;
// A page step moves a bar 16 positions at a time.
constexpr int kBarPageStep = 16;
constexpr int kWindowHeight = 409;

// Spreads the step indices evenly from 0 to kLastBarLeft and rounds each to a whole pixel: with
// the 50 bars the comment above gives, step 1 is lround(616 / 49) = lround(12.57) = 13, and step
// 49 lands at 616.
int barLeft(int step)
{
    return static_cast<int>(std::lround(step * double(kLastBarLeft) / (TVectorEdit::kBarsPerRow - 1)));
}
// The last bar's right edge, 616 + 9 = 625, must fit inside the 632-pixel row.
static_assert(kLastBarLeft + kBarWidth <= kRowWidth);

// "-31 (0% A, 100% B)", "-30" ... "0 (50% A, 50% B)" ... "31 (100% A, 0% B)".
QStringList positionItems(char upper, char lower)
{
    // The list index is the stored value, and the shown number is centred on the middle: stored 0
    // shows -31 and stored 31 shows 0. Only the two ends and the middle carry shares, where
    // upperShare = stored × 100 / kPositionMax, so stored 0 gives "0% A, 100% B".
    QStringList items;
    for (int stored = 0; stored <= kPositionMax; ++stored) {
        const int shown = stored - kPositionMax / 2;
        const int upperShare = stored * 100 / kPositionMax;
        QString item = QString::number(shown);
        if (stored == 0 || stored == kPositionMax / 2 || stored == kPositionMax)
            item += QStringLiteral(" (%1% %2, %3% %4)")
                        .arg(upperShare)
                        .arg(QLatin1Char(upper))
                        .arg(100 - upperShare)
                        .arg(QLatin1Char(lower));
        items << item;
    }
    return items;
}

// The numbers 1 to kStepRepeat sit at indices 0 to kStepRepeat - 1, so "Repeat" sits at index
// kStepRepeat and "End" at kStepRepeat + 1.
QStringList repeatItems()
{
    QStringList items;
    for (int stored = 0; stored < kStepRepeat; ++stored)
        items << QString::number(stored + 1);
    items << QStringLiteral("Repeat") << QStringLiteral("End");
    return items;
}

// Item k reads (k + 1) × 10 ms, from 10 ms for the first to 160 ms for the sixteenth, the same
// unit the repeat list's tooltip computes as 10 × speed().
QStringList speedItems()
{
    QStringList items;
    for (int k = 0; k < 16; ++k)
        items << QStringLiteral("%1 ms").arg((k + 1) * 10);
    return items;
}

// Index i shows step i + 1, so a list index can serve directly as the zero-based selectedStep_.
QStringList stepItems()
{
    QStringList items;
    for (int step = 1; step <= kVectorSteps; ++step)
        items << QString::number(step);
    return items;
}

} // namespace

TVectorEdit::TVectorEdit(EditorHost& host, QWidget* parent)
    : EditorWindow(host, QStringLiteral("VectorEdit"), QStringLiteral("Morvane - Vectors"), kHelpContext, parent)
{
    // Headings carry the style property that the style sheet picks up, and sit centred over the
    // bars.
    auto heading = [this](const char* text) {
        QLabel* l = label(text);
        l->setProperty(style::kHeadingProperty, true);
        l->setAlignment(Qt::AlignHCenter);
        return l;
    };
    // The AB bars lie between the Element A and B headings and the CD bars between C and D, with
    // the CD row's bars numbered from kBarsPerRow on.
    auto* barsColumn = new QVBoxLayout;
    barsColumn->setSpacing(0);
    barsColumn->addWidget(heading("Element A"));
    barsColumn->addWidget(makeBarRow(0, "Sets the AB vector for this position"));
    barsColumn->addWidget(heading("Element B"));
    barsColumn->addSpacing(4);
    barsColumn->addWidget(heading("Element C"));
    barsColumn->addWidget(makeBarRow(kBarsPerRow, "Sets the CD vector for this position"));
    barsColumn->addWidget(heading("Element D"));

    // The selected step's lists follow the step and the vector being edited.
    cbStepNumber = optionList("cbStepNumber", stepItems(), "Selects the step to show and edit");
    // activated fires only on a user's choice, so the setCurrentIndex calls in refreshControls and
    // showSelectedStep do not come back here and send.
    connect(cbStepNumber, &QComboBox::activated, this, &TVectorEdit::cbStepNumberChange);
    // These bindings read selectedStep_ and vector() on every access, so the same three lists
    // always show and edit whichever step and vector are current.
    abList_ = &list("cbABPosition", positionItems('A', 'B'),
                    field([this]() -> auto& { return vector().abPosition[selectedStep_]; }), kAsStored,
                    "Sets the AB vector of this step");
    cdList_ = &list("cbCDPosition", positionItems('C', 'D'),
                    field([this]() -> auto& { return vector().cdPosition[selectedStep_]; }), kAsStored,
                    "Sets the CD vector of this step");
    repeatsList_ = &list("cbRepeats", repeatItems(),
                         field([this]() -> auto& { return vector().stepTime[selectedStep_]; }), kAsStored,
                         "Sets the length of this step, or ends or repeats the vector here");
    // A value entered in a list also moves the matching bar of the selected step; the CD bar of
    // step s sits at bars_[kBarsPerRow + s].
    connect(abList_, &BoundControl::entered, this, [this] {
        bars_[selectedStep_]->refresh();
        showSelectedStep();
    });
    connect(cdList_, &BoundControl::entered, this, [this] {
        bars_[kBarsPerRow + selectedStep_]->refresh();
        showSelectedStep();
    });
    // A new length, Repeat or End can change which steps are played, so the dimming is worked out
    // again.
    connect(repeatsList_, &BoundControl::entered, this, [this] {
        maskItems();
        showSelectedStep();
    });
    BoundList& speedList = list("cbVectorSpeed", speedItems(), field([this]() -> auto& { return speed(); }),
                                kIndexFromOne, "Sets the time unit of the step lengths");
    // The speed sets the unit the repeat tooltip names, and the path picture reads it too.
    connect(&speedList, &BoundControl::entered, this, &TVectorEdit::showSelectedStep);
    cbVectorSelect = optionList("cbVectorSelect", {QStringLiteral("Level"), QStringLiteral("Detune")},
                                "Selects the vector to edit");
    connect(cbVectorSelect, &QComboBox::activated, this, &TVectorEdit::cbVectorSelectChange);

    auto* stepValues = new QGridLayout;
    stepValues->setSpacing(2);
    const std::pair<const char*, QWidget*> stepRows[] = {{"Step number: ", cbStepNumber},
                                                         {"AB position: ", &abList_->box()},
                                                         {"CD position: ", &cdList_->box()},
                                                         {"Repeat/End: ", &repeatsList_->box()}};
    for (int r = 0; r < 4; ++r) {
        stepValues->addWidget(label(stepRows[r].first), r, 0);
        stepValues->addWidget(stepRows[r].second, r, 1);
    }
    auto* global = new QGridLayout;
    global->setSpacing(2);
    global->addWidget(label("Vector speed: "), 0, 0);
    global->addWidget(&speedList.box(), 0, 1);
    global->addWidget(label("Edit vector: "), 1, 0);
    global->addWidget(cbVectorSelect, 1, 1);
    // The stretch row takes the spare height, keeping the two global rows at the top.
    global->setRowStretch(2, 1);

    auto* panels = new QHBoxLayout;
    panels->setContentsMargins(4, 0, 4, 4);
    panels->setSpacing(6);
    panels->addWidget(group(" Step values ", stepValues, this), 0, Qt::AlignTop);
    panels->addWidget(group(" Vector global ", global, this), 0, Qt::AlignTop);
    panels->addStretch();
    auto* buttons = makeButtonColumn();
    buttons->insertSpacing(0, 6);
    panels->addLayout(buttons);

    auto* left = new QVBoxLayout;
    left->setSpacing(4);
    left->addLayout(barsColumn);
    left->addLayout(panels, 1);

    // The path picture takes getters, not copies: it reads the current vector, speed and selected
    // step each time it draws.
    path_ = new VectorPathView([this]() -> const VectorParams& { return vector(); }, [this] { return int(speed()); },
                               [this] { return selectedStep_; }, this);
    // A click on the path selects that step exactly as the step list would, and sends.
    connect(path_, &VectorPathView::stepClicked, this, &TVectorEdit::cbStepNumberChange);
    connect(path_, &VectorPathView::stepDragged, this, &TVectorEdit::pathStepDragged);
    // Each press starts a drag of its own: one undo step, however many moves.
    connect(path_, &VectorPathView::stepClicked, this, [this] { ++pathDrags_; });
    // The stretch keeps the picture at the top of its group.
    auto* pathBox = new QVBoxLayout;
    pathBox->addWidget(path_);
    pathBox->addStretch();
    QGroupBox* pathGroup = group(" Vector path ", pathBox, this);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 4, 4);
    layout->setSpacing(4);
    layout->addLayout(left);
    layout->addWidget(pathGroup);

    // The bars keep the window's width; the path picture adds its own.
    setFixedSize(kRowWidth + layout->spacing() + pathGroup->sizeHint().width() + 4, kWindowHeight);
}

// Each slider is given the row as its parent and a fixed geometry at barLeft(step), so both rows
// line up step by step. Both rows call trackBarChange with the step within the row, so moving
// either bar of a step selects it.
QWidget* TVectorEdit::makeBarRow(int firstBar, const char* toolTip)
{
    auto* row = new QWidget(this);
    row->setFixedSize(kRowWidth, kBarHeight);
    for (int step = 0; step < kBarsPerRow; ++step) {
        const int entry = firstBar + step;
        const QByteArray name = "TrackBar" + QByteArray::number(entry + 1);
        FieldRef position = entry < kBarsPerRow
                                ? field([this, step]() -> auto& { return vector().abPosition[step]; })
                                : field([this, step]() -> auto& { return vector().cdPosition[step]; });
        // The bars are made through trackBar with the kInverted62 form, with the AB or CD position
        // of their own step bound to them.
        BoundSlider& bar = trackBar(name.constData(), Qt::Vertical, std::move(position), kInverted62, std::nullopt,
                                    toolTip);
        bar.slider().setPageStep(kBarPageStep);
        bar.slider().setParent(row);
        bar.slider().setGeometry(barLeft(step), 0, kBarWidth, kBarHeight);
        connect(&bar, &BoundControl::entered, this, [this, step] { trackBarChange(step); });
        bars_[entry] = &bar;
    }
    return row;
}

// Returns a reference into the host's current voice, so writes through it change the voice
// directly.
VectorParams& TVectorEdit::vector()
{
    VoiceParameters& voice = host_.voice();
    return editsDetune_ ? voice.detuneVector : voice.levelVector;
}

std::uint8_t& TVectorEdit::speed()
{
    VoiceParameters& voice = host_.voice();
    return editsDetune_ ? voice.detuneVectorSpeed : voice.levelVectorSpeed;
}

void TVectorEdit::refreshControls()
{
    // Every bar and list shows the voice; the selected step stays.
    refreshBindings();
    // setCurrentIndex does not emit activated, so refreshing here sends nothing.
    cbStepNumber->setCurrentIndex(selectedStep_);
    cbVectorSelect->setCurrentIndex(editsDetune_ ? 1 : 0);
    maskItems();
    path_->refresh();
}

// Dims the bars of steps that playedSteps reports as not played, on both rows, and gives them a
// tooltip that says why.
void TVectorEdit::maskItems()
{
    // The steps the vector does not reach stay in view, dimmed: a vector
    // that ends at its first step still shows what its steps hold.
    const std::array<bool, kVectorSteps> played = playedSteps(vector());
    for (int step = 0; step < kBarsPerRow; ++step) {
        for (QWidget* bar : {bars_[step]->widget(), bars_[kBarsPerRow + step]->widget()}) {
            // Skipping bars already in the right state avoids repolishing each bar on every
            // refresh.
            if (bar->property(style::kUnusedProperty).toBool() == !played[step])
                continue;
            bar->setProperty(style::kUnusedProperty, !played[step]);
            bar->setToolTip(played[step] ? QString() : QStringLiteral("Not played: the vector ends or repeats before this step"));
            // The style sheet reads the dynamic property only when the widget is polished, so
            // unpolish and polish make the new dimming show.
            bar->style()->unpolish(bar);
            bar->style()->polish(bar);
            bar->update();
        }
    }
}

// The lists read selectedStep_ when they refresh, so they must refresh after it changes.
void TVectorEdit::showSelectedStep()
{
    cbStepNumber->setCurrentIndex(selectedStep_);
    for (BoundList* list : {abList_, cdList_, repeatsList_})
        list->refresh();
    // The list gives the step's length in units of the vector speed.
    repeatsList_->box().setToolTip(
        QStringLiteral("The length of this step in units of the vector speed (%1 ms each), or Repeat or End here")
            .arg(10 * speed()));
    path_->refresh();
}

void TVectorEdit::trackBarChange(int step)
{
    selectedStep_ = step;
    showSelectedStep();
}

// index is zero-based, matching stepItems, where index 0 is step 1.
void TVectorEdit::cbStepNumberChange(int index)
{
    // Choosing a step changes no data, but is sent like every choice.
    selectedStep_ = index;
    updateDisplay();
    sendIfReady();
}

void TVectorEdit::cbVectorSelectChange(int index)
{
    // Index 1 is "Detune"; any other index edits the level vector.
    editsDetune_ = index == 1;
    updateDisplay();
    sendIfReady();
}

// Both positions are written straight into the current vector and both of the step's bars
// refreshed, so bars, lists and path agree before the send.
void TVectorEdit::pathStepDragged(int step, int abPosition, int cdPosition)
{
    VectorParams& v = vector();
    v.abPosition[step] = static_cast<std::uint8_t>(abPosition);
    v.cdPosition[step] = static_cast<std::uint8_t>(cdPosition);
    bars_[step]->refresh();
    bars_[kBarsPerRow + step]->refresh();
    selectedStep_ = step;
    showSelectedStep();
    // The key holds pathDrags_, which goes up on each press, so the moves of one drag share a key
    // and form one undo step.
    sendIfReady("Vector point", "vector path drag " + std::to_string(pathDrags_));
}

} // namespace morvane
