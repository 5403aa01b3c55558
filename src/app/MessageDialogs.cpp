/*
 * Holds the six dialogs' layouts as constant tables checked at compile time, and the constructors
 * that hand each table to MessageDialog. The invalid-file and no-data dialogs add a hidden detail
 * line, and the open-error dialog adds a visible word-wrapped line for the system's text.
 */
#include "MessageDialogs.h"

#include <QLabel>
#include <QPushButton>

namespace morvane {

namespace {

using artwork::Glyph;

// Each one-button dialog ends Accepted, and its only button is the default.
constexpr ButtonLayout kOkay[] = {{"Okay", QDialog::Accepted, Glyph::Ok, true}};
constexpr ButtonLayout kBummer[] = {{"Bummer!", QDialog::Accepted, Glyph::Ok, true}};
constexpr ButtonLayout kNuts[] = {{"Nuts!", QDialog::Accepted, Glyph::Ok, true}};
// "&No" first: it stands left of "&Yes" and answers Enter.
constexpr ButtonLayout kNoYes[] = {
    {"&No", QDialog::Rejected, Glyph::No, true},
    {"&Yes", QDialog::Accepted, Glyph::Yes, false},
};

constexpr const char* kInvFileLines[] = {"Selected file does not contain a valid",
                                         "SY-22 or SY-35 System Exclusive dump"};
constexpr const char* kSaveErrLines[] = {"Error saving file"};
constexpr const char* kOverwriteLines[] = {"Are you sure you wish to overwrite the selected",
                                           "voice in the database?"};
constexpr const char* kNoDataLines[] = {"No data received"};
constexpr const char* kReceivedLines[] = {"MIDI dump received"};
constexpr const char* kOpenErrorLines[] = {"Error opening MIDI port"};

// Sizes are client sizes. Only the save error sits at a fixed screen place, and the overwrite
// question sits at the centre of all screens together.
constexpr MessageLayout kInvFile{"Invalid file", kInvFileLines, kOkay, {388, 85}, Placement::ScreenCentre, {}};
constexpr MessageLayout kSaveErr{"Save error", kSaveErrLines, kOkay, {427, 75}, Placement::Fixed, {200, 108}};
constexpr MessageLayout kOverwrite{"Overwrite voice", kOverwriteLines, kNoYes, {427, 93}, Placement::DesktopCentre, {}};
constexpr MessageLayout kNoData{"No data", kNoDataLines, kBummer, {295, 65}, Placement::ScreenCentre, {}};
constexpr MessageLayout kReceived{"MIDI Received", kReceivedLines, kOkay, {348, 65}, Placement::ScreenCentre, {}};
constexpr MessageLayout kOpenError{"MIDI Open Error", kOpenErrorLines, kNuts, {427, 117}, Placement::ScreenCentre, {}};

// A table that breaks wellFormed stops the build instead of producing a malformed dialog.
static_assert(wellFormed(kInvFile) && wellFormed(kSaveErr) && wellFormed(kOverwrite) && wellFormed(kNoData)
              && wellFormed(kReceived) && wellFormed(kOpenError));
static_assert(kOverwrite.buttons[0].isDefault && kOverwrite.buttons[0].result == QDialog::Rejected,
              "Enter must never replace a library voice");

// The longest text any detail or error line takes; anything longer is cut off.
constexpr int kMaxErrorLength = 255;

} // namespace

// The detail line is made in the member list, after the base has built the message lines and
// buttons, so it comes below them.
TInvFile::TInvFile(QWidget* parent) : MessageDialog(kInvFile, parent), tfCause(addDetailLine("tfCause")) {}

void TInvFile::setCause(const QString& text)
{
    setDetail(*tfCause, text, kMaxErrorLength);
}
TSaveErrDlg::TSaveErrDlg(QWidget* parent) : MessageDialog(kSaveErr, parent) {}
TOverwriteDlg::TOverwriteDlg(QWidget* parent) : MessageDialog(kOverwrite, parent) {}
TnoMIDIData::TnoMIDIData(QWidget* parent) : MessageDialog(kNoData, parent), tfHint(addDetailLine("tfHint")) {}

void TnoMIDIData::setHint(const QString& text)
{
    setDetail(*tfHint, text, kMaxErrorLength);
}
TDataReceivedForm::TDataReceivedForm(QWidget* parent) : MessageDialog(kReceived, parent) {}

TMIDIOpenError::TMIDIOpenError(QWidget* parent)
    : MessageDialog(kOpenError, parent)
    , label(lines().front())
    , BitBtn1(buttons().front())
    // Empty until the first failure is put in.
    , tfError(addLine(QString(), Qt::cyan, font()))
{
    tfError->setObjectName(QStringLiteral("tfError"));
    // The MIDI system's texts can be long; none is cut off at the sides.
    tfError->setWordWrap(true);
}

void TMIDIOpenError::setError(const QString& text)
{
    // Unlike setDetail, empty text does not hide the line, and the line is not hidden at first
    // either.
    tfError->setText(text.left(kMaxErrorLength));
    fitWrappedLines();
}

} // namespace morvane
