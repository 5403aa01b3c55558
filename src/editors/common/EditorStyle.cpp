/*
 * Builds the Qt style sheets of the editor windows and of the dialogs from the colours and
 * property names in the style header. Each sheet is a raw string template whose %N markers are
 * filled by one QString::arg call. editorStyleSheet scopes the window background to one object
 * name, and the rest of its rules apply to every widget of that type. The two dialog sheets share
 * one template and differ only in the selector that scopes it.
 */
#include "EditorStyle.h"

namespace morvane::style {

// The nine arguments fill %1 to %9 in a single pass, so their order must follow the markers. For
// example %8 takes kGroupGround for the group box background, and %9 takes kUnusedProperty for the
// dimmed slider rule. Because the fill is a single pass, a value that itself contains "%2" is not
// substituted again. %5, %7 and %9 are property names, so a widget matches those rules only while
// that property holds true.
QString editorStyleSheet(const QString& objectName)
{
    // Black window, grey panels with bold lime captions, yellow labels,
    // white boxes with black bold text; a compact font, as the windows have
    // fixed sizes.
    return QStringLiteral(R"(
QWidget { font-size: 10px; }
QWidget#%1 { background-color: %2; }
QGroupBox { background-color: %8; border: 1px solid #808080; border-radius: 2px;
            margin-top: 6px; padding-top: 1px; color: %3; font-weight: bold; }
QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; color: %3; }
QLabel, QCheckBox { color: %4; font-weight: normal; }
QCheckBox { spacing: 3px; }
QLabel[%7="true"] { color: %3; font-weight: bold; }
QLineEdit { background-color: white; color: black; font-weight: bold; }
QComboBox { background-color: white; color: black; font-weight: normal; }
QComboBox[%5="true"] { background-color: %6; color: %4; }
QComboBox QAbstractItemView { background-color: white; color: black; }
QPushButton { font-weight: bold; color: black; }
QToolTip { color: black; background-color: #ffffe1; font-weight: normal; }
QScrollBar { background-color: #202020; border: 1px solid #909090; }
QScrollBar:vertical { width: 15px; margin: 14px 0 14px 0; }
QScrollBar:horizontal { height: 15px; margin: 0 14px 0 14px; }
QScrollBar::handle { background-color: %4; border: 1px solid black; border-radius: 2px; }
QScrollBar::handle:vertical { min-height: 14px; }
QScrollBar::handle:horizontal { min-width: 14px; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollBar::add-line, QScrollBar::sub-line { background-color: #909090; border: 1px solid #404040; }
QScrollBar::add-line:vertical { height: 13px; subcontrol-position: bottom; subcontrol-origin: margin; }
QScrollBar::sub-line:vertical { height: 13px; subcontrol-position: top; subcontrol-origin: margin; }
QScrollBar::add-line:horizontal { width: 13px; subcontrol-position: right; subcontrol-origin: margin; }
QScrollBar::sub-line:horizontal { width: 13px; subcontrol-position: left; subcontrol-origin: margin; }
QScrollBar::up-arrow, QScrollBar::down-arrow, QScrollBar::left-arrow, QScrollBar::right-arrow
    { width: 5px; height: 5px; background-color: black; }
QSlider::groove:horizontal { height: 4px; background-color: #202020; border: 1px solid #909090; }
QSlider::groove:vertical { width: 4px; background-color: #202020; border: 1px solid #909090; }
QSlider::handle { background-color: %4; border: 1px solid black; border-radius: 2px; }
QSlider::handle:horizontal { width: 9px; margin: -6px 0; }
QSlider::handle:vertical { height: 9px; margin: 0 -6px; }
QSlider[%9="true"]::handle { background-color: #707070; border: 1px solid #404040; }
QSlider[%9="true"]::groove:vertical { background-color: #303030; border: 1px solid #505050; }
)")
        .arg(objectName, kWindow.name(), kCaption.name(), kLabel.name(), QLatin1String(kOptionProperty),
             kOptionBox.name(), QLatin1String(kHeadingProperty), kGroupGround.name(), QLatin1String(kUnusedProperty));
}

namespace {

// The dialogs' look, for the windows that `scope` selects.
QString dialogLook(const QString& scope)
{
    // %4 is the scope selector and comes last in the argument list. Each rule but the tooltip one
    // is prefixed with it, so "QDialog QLabel" colours only labels inside dialogs. The QToolTip
    // rule is unscoped, because a tooltip is a window of its own outside the scope.
    return QStringLiteral(R"(
%4 { background-color: %1; }
%4 QLabel, %4 QCheckBox, %4 QRadioButton { color: %3; }
%4 QGroupBox { background-color: #4a4a4a; border: 1px solid #808080; border-radius: 2px;
                    margin-top: 1.2em; padding-top: 2px; color: %2; font-weight: bold; }
%4 QGroupBox::title { subcontrol-origin: margin; left: 6px; padding: 0 2px; color: %2; }
%4 QLineEdit, %4 QAbstractSpinBox, %4 QComboBox, %4 QAbstractItemView, %4 QTextEdit
    { background-color: white; color: black; }
%4 QHeaderView::section { background-color: #c0c0c0; color: black; border: 1px solid #808080; padding: 1px 3px; }
%4 QTableCornerButton::section { background-color: #c0c0c0; border: 1px solid #808080; }
%4 QSlider::groove:horizontal { height: 4px; background-color: #202020; border: 1px solid #909090; }
%4 QSlider::handle:horizontal { width: 9px; margin: -6px 0; background-color: %3; border: 1px solid black;
                                     border-radius: 2px; }
QToolTip { color: black; background-color: #ffffe1; }
)")
        .arg(kWindow.name(), kCaption.name(), kLabel.name(), scope);
}

} // namespace

// Every QDialog is matched by type, with no object name needed.
QString dialogStyleSheet()
{
    return dialogLook(QStringLiteral("QDialog"));
}

// The scope becomes "QWidget#name", so only that window and its descendants take the look.
QString toolWindowStyleSheet(const QString& objectName)
{
    return dialogLook(QStringLiteral("QWidget#") + objectName);
}

} // namespace morvane::style
