/*
 * Provides the base of the voice editor windows. Factory methods create each control, and bind()
 * registers it so that it is refreshed with the others and so that its change reaches the host
 * through sendIfReady. The host is told of the edit, which becomes an undo step, and the voice is
 * sent when auto-send is on. ready_ stays false until the first updateDisplay, and compare mode
 * blocks sending, so refreshes and window build-up send nothing. Compare disables every
 * voice-editing widget that was enabled and records it, so that only those are enabled again
 * afterwards. On first show, the Tab order is computed from where the widgets lie on screen.
 */
#include "EditorWindow.h"

#include "EditorStyle.h"
#include "NumberField.h"
#include "Repainting.h"
#include "UpDown.h"

#include <QAction>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <type_traits>
#include <tuple>

namespace morvane {

// CustomizeWindowHint together with the listed hints gives a title bar with minimise and close
// buttons but no maximise button, which suits the fixed-size windows.
EditorWindow::EditorWindow(EditorHost& host, const QString& objectName, const QString& caption, int helpContext,
                           QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      host_(host), helpContext_(helpContext)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    caption_ = caption;

    // Undo and redo work wherever the focus is in the window, and its
    // context menu offers them with the step's name.
    std::tie(undoAction_, redoAction_) = addUndoActions(*this);
    // They stay disabled until showHistory passes a step name.
    undoAction_->setEnabled(false);
    redoAction_->setEnabled(false);
    // Compare and the test note, also wherever the focus is in the window.
    compareAction_ = new QAction(QStringLiteral("Compare with loaded voice"), this);
    compareAction_->setObjectName(QStringLiteral("Compare"));
    compareAction_->setCheckable(true);
    compareAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    playAction_ = new QAction(QStringLiteral("Play test note"), this);
    playAction_->setObjectName(QStringLiteral("PlayTestNote"));
    playAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    for (QAction* action : {compareAction_, playAction_}) {
        // WindowShortcut lets the keys work from any child of the window. addAction is needed for
        // the shortcut to be live, and it also lists the action in the window's
        // ActionsContextMenu.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
    connect(compareAction_, &QAction::triggered, this, [this](bool on) { host_.setComparing(on); });
    // The shortcut plays a note at once: it starts and releases the note together. The Play button
    // instead holds the note for as long as it is pressed.
    connect(playAction_, &QAction::triggered, this, [this] {
        host_.startTestNote();
        host_.releaseTestNote();
    });
    connect(undoAction_, &QAction::triggered, this, [this] { host_.undo(); });
    connect(redoAction_, &QAction::triggered, this, [this] { host_.redo(); });
    // Right-clicking the window shows its added actions: undo, redo, compare and play test note.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    setStyleSheet(style::editorStyleSheet(objectName));
    // Without this attribute a plain QWidget does not paint the style sheet's background colour.
    setAttribute(Qt::WA_StyledBackground);
}

EditorWindow::~EditorWindow()
{
    // The bindings reach into the window's record accessors: they go before
    // the controls, whose last focus events must find no one to store.
    for (BoundControl* control : bindings_)
        delete control;
}

// The refresh runs inside withoutSending, so controls moved by it store and send nothing. ready_
// is set only afterwards, so sendIfReady ignores everything that happened before the first
// display.
void EditorWindow::updateDisplay()
{
    withoutSending([this] { refreshControls(); });
    ready_ = true;
    if (comparing_)
        applyReadOnly();  // the window's own refresh may have enabled a control
}

// Turning compare off re-enables only the widgets that applyReadOnly disabled. The QPointer skips
// any widget that was deleted in the meantime. Controls the window had disabled itself stay
// disabled.
void EditorWindow::showComparing(bool on)
{
    comparing_ = on;
    compareAction_->setChecked(on);
    // The button exists only once makeButtonColumn has run, so a missing button is passed over.
    if (auto* button = findChild<QPushButton*>(QStringLiteral("bCompare")))
        button->setChecked(on);
    setWindowTitle(on ? caption_ + QStringLiteral(" [comparing: loaded voice, read-only]") : caption_);
    if (on) {
        applyReadOnly();
        return;
    }
    for (const QPointer<QWidget>& widget : madeReadOnly_)
        if (widget)
            widget->setEnabled(true);
    madeReadOnly_.clear();
}

void EditorWindow::applyReadOnly()
{
    for (QWidget* widget : findChildren<QWidget*>()) {
        // A widget counts as editing the voice if it carries kEditsVoiceProperty or is a line
        // edit, slider, check box or up-down. It also counts if it is a combo box not marked as an
        // option list, so option lists stay usable while comparing.
        const bool edits = widget->property(kEditsVoiceProperty).toBool()
                           || qobject_cast<QLineEdit*>(widget) != nullptr
                           || qobject_cast<QAbstractSlider*>(widget) != nullptr
                           || qobject_cast<QCheckBox*>(widget) != nullptr
                           || qobject_cast<UpDown*>(widget) != nullptr
                           || (qobject_cast<QComboBox*>(widget) != nullptr
                               && !widget->property(style::kOptionProperty).toBool());
        // A widget that is already disabled is skipped, so that it is not recorded and leaving
        // compare cannot enable it. Separate windows among the children are skipped as well.
        if (!edits || !widget->isEnabled() || widget->isWindow())
            continue;
        widget->setEnabled(false);
        madeReadOnly_.emplace_back(widget);
    }
}

void EditorWindow::refreshControls()
{
    refreshBindings();
}

void EditorWindow::refreshBindings()
{
    for (BoundControl* control : bindings_)
        control->refresh();
}

// The host first records the edit as a history step named `name` under `key`, then sends the voice
// if auto-send is on. While comparing or before the first display, nothing is recorded or sent.
void EditorWindow::sendIfReady(const std::string& name, const std::string& key)
{
    if (!ready_ || comparing_)
        return;
    host_.voiceEdited(name, key);
    if (host_.autoSend())
        host_.sendVoice();
}

// An empty name means there is no step in that direction. A name such as "Attack rate" gives the
// action text "Undo Attack rate".
void EditorWindow::showHistory(const QString& undoName, const QString& redoName)
{
    undoAction_->setEnabled(!undoName.isEmpty());
    undoAction_->setText(undoName.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + undoName);
    redoAction_->setEnabled(!redoName.isEmpty());
    redoAction_->setText(redoName.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + redoName);
}

// A knob reaches the first enabled control whose current path matches. Because the current path is
// compared, after the window switches element the knob moves the newly shown element's field. The
// function returns false while comparing or when no control matches.
bool EditorWindow::moveField(const std::string& path, double fraction)
{
    if (comparing_)
        return false;
    // A control whose field the voice's layout lacks (the SY effect depth of
    // a TG-33 voice) edits nothing: it is hidden, and a knob must not write a
    // field no message of the voice carries.
    for (BoundControl* control : bindings_)
        if (control->widget()->isEnabled() && control->inVoice() && control->currentPath() == path) {
            control->moveTo(fraction);
            return true;
        }
    return false;
}

// A line edit keeps its standard menu, which has its own text undo and redo, so only other widgets
// get the window's undo and redo. WA_DeleteOnClose frees each menu once it closes. The path is
// taken when the menu opens, so the menu acts on the field shown at that moment.
void EditorWindow::offerControlMenu(BoundControl& control, QWidget& widget)
{
    widget.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&widget, &QWidget::customContextMenuRequested, this, [this, &control, &widget](const QPoint& at) {
        auto* box = qobject_cast<QLineEdit*>(&widget);
        QMenu* menu = box != nullptr ? box->createStandardContextMenu() : new QMenu(this);
        menu->setObjectName(QStringLiteral("ControlMenu"));
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (box == nullptr)
            menu->addActions({undoAction_, redoAction_});
        menu->addSeparator();
        const std::string path = control.currentPath();
        const std::string bound = host_.controllerOf(path);
        QAction* learn = menu->addAction(QStringLiteral("Learn controller"));
        learn->setObjectName(QStringLiteral("LearnController"));
        learn->setToolTip(QStringLiteral("Move a knob of the controller input: it moves this control from now on"));
        connect(learn, &QAction::triggered, this, [this, path] { host_.learnController(path); });
        // Forget is disabled when no controller is bound to the path. When one is bound, its name
        // appears in the item's text.
        QAction* forget = menu->addAction(bound.empty() ? QStringLiteral("Forget controller")
                                                        : QStringLiteral("Forget controller (%1)").arg(QString::fromStdString(bound)));
        forget->setObjectName(QStringLiteral("ForgetController"));
        forget->setEnabled(!bound.empty());
        connect(forget, &QAction::triggered, this, [this, path] { host_.forgetController(path); });
        menu->popup(widget.mapToGlobal(at));
    });
}

// The control goes into bindings_, so refreshBindings and moveField reach it and the destructor
// deletes it. A NumberField also gets the menu on its up-down arrows. Each change sends with the
// field's display words as the step name and its bound path as the key.
template <typename Control>
Control& EditorWindow::bind(Control* control)
{
    bindings_.push_back(control);
    offerControlMenu(*control, *control->widget());
    if constexpr (std::is_same_v<Control, NumberField>)
        if (control->upDown() != nullptr)
            offerControlMenu(*control, *control->upDown());
    connect(control, &BoundControl::changed, this,
            [this, control] { sendIfReady(control->words(), control->path()); });
    return *control;
}

// The box is 30 pixels wide. Unless a range is given, the up-down arrows and the field share the
// range the field and form yield through shownRange.
NumberField& EditorWindow::number(const char* boxName, const char* upDownName, FieldRef field, ShownForm form,
                                  std::optional<ShownRange> range, const char* toolTip)
{
    auto* box = new QLineEdit(this);
    box->setObjectName(QString::fromLatin1(boxName));
    if (toolTip != nullptr)
        box->setToolTip(QString::fromLatin1(toolTip));
    box->setFixedWidth(30);
    const ShownRange shown = range.value_or(shownRange(field, form));
    auto* upDown = new UpDown(shown.min, shown.max, this);
    upDown->setObjectName(QString::fromLatin1(upDownName));
    return bind(new NumberField(*box, upDown, std::move(field), form, shown, this));
}

BoundCheck& EditorWindow::check(const char* name, const char* text, FieldRef field, const char* toolTip)
{
    auto* box = new QCheckBox(QString::fromLatin1(text), this);
    box->setObjectName(QString::fromLatin1(name));
    if (toolTip != nullptr)
        box->setToolTip(QString::fromLatin1(toolTip));
    return bind(new BoundCheck(*box, std::move(field), this));
}

QComboBox* EditorWindow::plainList(const char* name, const QStringList& items, const char* toolTip)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    box->setMaxVisibleItems(16);
    if (toolTip != nullptr)
        box->setToolTip(QString::fromLatin1(toolTip));
    return box;
}

BoundList& EditorWindow::list(const char* name, const QStringList& items, FieldRef field, ShownForm form,
                              const char* toolTip)
{
    return bind(new BoundList(*plainList(name, items, toolTip), std::move(field), form, this));
}

QComboBox* EditorWindow::optionList(const char* name, const QStringList& items, const char* toolTip)
{
    QComboBox* box = plainList(name, items, toolTip);
    box->setProperty(style::kOptionProperty, true);
    return box;
}

BoundSlider& EditorWindow::slider(QAbstractSlider* widget, const char* name, FieldRef field, ShownForm form,
                                  std::optional<ShownRange> range, const char* toolTip)
{
    widget->setObjectName(QString::fromLatin1(name));
    if (toolTip != nullptr)
        widget->setToolTip(QString::fromLatin1(toolTip));
    // A click in the trough then moves the bar by one value, just as an arrow key does.
    widget->setPageStep(1);
    const ShownRange shown = range.value_or(shownRange(field, form));
    return bind(new BoundSlider(*widget, std::move(field), form, shown, this));
}

BoundSlider& EditorWindow::trackBar(const char* name, Qt::Orientation orientation, FieldRef field, ShownForm form,
                                    std::optional<ShownRange> range, const char* toolTip)
{
    auto* bar = new TrackBar(orientation, this);
    // Both the appearance and the controls are inverted, so the keys and wheel still move the
    // handle in the direction it is drawn.
    if (orientation == Qt::Vertical) {
        // Position 0 at the top, as the instrument's own pages show it.
        bar->setInvertedAppearance(true);
        bar->setInvertedControls(true);
    }
    return slider(bar, name, std::move(field), form, range, toolTip);
}

BoundSlider& EditorWindow::scrollBar(const char* name, Qt::Orientation orientation, FieldRef field, ShownForm form,
                                     std::optional<ShownRange> range, const char* toolTip)
{
    auto* bar = new QScrollBar(orientation, this);
    bar->setFocusPolicy(Qt::StrongFocus);  // reachable by Tab and stepped by the arrow keys, as a track bar
    return slider(bar, name, std::move(field), form, range, toolTip);
}

QLabel* EditorWindow::label(const char* text, const char* toolTip)
{
    auto* widget = new QLabel(QString::fromLatin1(text), this);
    if (toolTip != nullptr)
        widget->setToolTip(QString::fromLatin1(toolTip));
    return widget;
}

// Builds the column in the order Get voice, Send voice, Play, Compare, Help, Close. Play goes in
// at index 2, after the loop. The Compare button toggles whatever compare state the host reports,
// and the window learns of the result through showComparing.
QVBoxLayout* EditorWindow::makeButtonColumn()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    struct Button {
        const char* name;
        const char* caption;
        std::function<void()> action;
    };
    const Button buttons[] = {
        {"bGetVoice", "Get voice", [this] { host_.getVoice(); }},
        {"bSendVoice", "Send voice", [this] { host_.sendVoice(); }},
        {"bCompare", "Compare", [this] { host_.setComparing(!host_.comparing()); }},
        {"HelpButton", "Help", [this] { host_.showHelp(helpContext_); }},
        {"bClose", "Close", [this] { hide(); }},
    };
    for (const Button& b : buttons) {
        auto* button = new QPushButton(QString::fromLatin1(b.caption), this);
        button->setObjectName(QString::fromLatin1(b.name));
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, b.action);
        column->addWidget(button);
    }
    // This relies on the button named bCompare having been created in the loop above.
    auto* compare = findChild<QPushButton*>(QStringLiteral("bCompare"));
    compare->setCheckable(true);
    compare->setToolTip(QStringLiteral("Compare with the voice as last loaded (Ctrl+K)"));
    // Play sounds the test note while it is held, and at least for the
    // note's length.
    auto* play = new QPushButton(QStringLiteral("Play"), this);
    play->setObjectName(QStringLiteral("bPlay"));
    play->setAutoDefault(false);
    play->setToolTip(QStringLiteral("Play the test note; held, it sounds until released (Ctrl+T)"));
    // Pressed starts the note and released ends it. The host decides how long a quick click still
    // sounds.
    connect(play, &QPushButton::pressed, this, [this] { host_.startTestNote(); });
    connect(play, &QPushButton::released, this, [this] { host_.releaseTestNote(); });
    column->insertWidget(2, play);
    column->addStretch();
    // As narrow as the longest caption allows: the windows have fixed sizes.
    for (QPushButton* button : findChildren<QPushButton*>())
        if (column->indexOf(button) >= 0)
            button->setFixedWidth(72);
    return column;
}

// The work is done on the first show only, once the layouts have placed the widgets, since the Tab
// order is read from their positions. The event filter is installed on every line edit so that the
// window's undo keys win over each box's own undo.
void EditorWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!tabOrderSet_) {
        tabOrderSet_ = true;
        setReadingTabOrder(*this);
        for (QLineEdit* box : findChildren<QLineEdit*>())
            box->installEventFilter(this);
        // The focus starts on the first control in Tab order that does not
        // take typing, so that the program's Ctrl keys are free at first.
        for (QWidget* next = nextInFocusChain(); next != nullptr && next != this; next = next->nextInFocusChain()) {
            if (next->isWindow() || !next->isVisibleTo(this) || !next->isEnabled()
                || (next->focusPolicy() & Qt::TabFocus) == 0 || qobject_cast<QLineEdit*>(next) != nullptr)
                continue;
            next->setFocus(Qt::OtherFocusReason);
            break;
        }
    }
}

// Both actions are added to the given window with window-wide shortcuts. Redo answers both
// Ctrl+Shift+Z and Ctrl+Y. The actions are returned so the caller can enable them and rename them
// with step names.
std::pair<QAction*, QAction*> addUndoActions(QWidget& window)
{
    auto* undo = new QAction(QStringLiteral("Undo"), &window);
    undo->setObjectName(QStringLiteral("Undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    auto* redo = new QAction(QStringLiteral("Redo"), &window);
    redo->setObjectName(QStringLiteral("Redo"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* action : {undo, redo}) {
        action->setShortcutContext(Qt::WindowShortcut);
        window.addAction(action);
    }
    return {undo, redo};
}

// Ctrl+Y is checked separately because the platform's standard Redo keys need not include it.
bool claimsUndoKeys(const QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
           || key->keyCombination() == QKeyCombination(Qt::CTRL, Qt::Key_Y);
}

// Filtering the ShortcutOverride means the line edit never sees it, so the box cannot take the
// keys for its own text undo and the window's shortcut fires instead.
bool EditorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The window's undo and redo come before a box's own text undo.
    if (claimsUndoKeys(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Widgets sit 2 pixels apart. With `stretch`, the space left over goes to the right of the row.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets, bool stretch)
{
    auto* layout = new QHBoxLayout;
    layout->setSpacing(2);
    for (QWidget* w : widgets)
        layout->addWidget(w);
    if (stretch)
        layout->addStretch();
    return layout;
}

// ensurePolished applies the style sheet's font before the title is measured. Measured earlier,
// the width would come from the default font.
QGroupBox* group(const char* caption, QLayout* content, QWidget* parent)
{
    auto* box = new EditorGroup(QString::fromLatin1(caption), parent);
    content->setContentsMargins(3, 3, 3, 3);
    box->setLayout(content);
    // The caption sets the least width: the style sheet's title does not.
    box->ensurePolished();
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(box->title()) + 12);
    return box;
}

namespace {

// The direct items of a container in reading order: group boxes (kept as
// one item) and focusable controls outside any inner group.
void collectItems(QWidget& container, QWidget& widget, std::vector<QWidget*>& items)
{
    // A group box or a Tab-focusable widget becomes one item. Any other child widget is searched
    // through, so controls inside a plain container widget, such as the response bars box, still
    // count as items.
    for (QObject* object : widget.children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow())
            continue;
        if (qobject_cast<QGroupBox*>(child) != nullptr || (child->focusPolicy() & Qt::TabFocus) != 0)
            items.push_back(child);
        else
            collectItems(container, *child, items);
    }
}

// Each item's top is compared with the top of the first item of the current row, not with the
// previous item. With tops at 10, 14, 17 and 30, the first three share row 0, since 17 minus 10 is
// 7, which is no more than 8. The item at 30 starts row 1. Items are then ordered left to right
// within each row. A group is expanded in place, so all of its controls come before the next item.
void appendInReadingOrder(QWidget& container, std::vector<QWidget*>& order)
{
    std::vector<QWidget*> items;
    collectItems(container, container, items);
    struct Placed {
        QWidget* widget;
        QPoint at;
        int row;
    };
    std::vector<Placed> placed;
    for (QWidget* item : items)
        placed.push_back({item, item->mapTo(&container, QPoint(0, 0)), 0});
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.at.y() < b.at.y(); });
    // Items whose tops lie within a few pixels of a row's first item share that row.
    int rowTop = 0;
    int rowNumber = -1;
    for (Placed& p : placed) {
        if (rowNumber < 0 || p.at.y() - rowTop > 8) {
            ++rowNumber;
            rowTop = p.at.y();
        }
        p.row = rowNumber;
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.row != b.row ? a.row < b.row : a.at.x() < b.at.x();
    });
    items.clear();
    for (const Placed& p : placed)
        items.push_back(p.widget);
    for (QWidget* item : items) {
        if (qobject_cast<QGroupBox*>(item) != nullptr)
            appendInReadingOrder(*item, order);
        else
            order.push_back(item);
    }
}

} // namespace

// Each widget is chained to the next in the order collected, so Tab follows the reading order.
void setReadingTabOrder(QWidget& window)
{
    std::vector<QWidget*> order;
    appendInReadingOrder(window, order);
    for (std::size_t i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace morvane
