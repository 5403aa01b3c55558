/*
 * Builds the fixed-size About dialog: a black window with a picture on a left-hand strip, the
 * version label at the strip's foot, and a column of centred text lines in four coloured groups
 * above an OK button that accepts the dialog. The text is laid out by a vertical layout whose left
 * margin clears the strip, and one bold font fitted to the column's width is shared by every line.
 * setVisible centres the dialog on the screen each time it goes from hidden to shown.
 */
#include "AboutMorvane.h"

#include "Artwork.h"
#include "MessageDialog.h"

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

#include <span>

namespace morvane {

namespace {

// The whole dialog is this size; the picture's vertical centring, the version label's place and
// the text width are all worked out from it.
constexpr QSize kClientSize{427, 453};

struct TextGroup {
    std::span<const char* const> lines;
    Qt::GlobalColor colour;
};

constexpr const char* kWhat[] = {
    "Voice editor for the Yamaha",
    "SY-22 and SY-35 Vector Synthesisers.",
    "Also works with the TG-33 module with",
    "minor limitations.",
};
constexpr const char* kLicence[] = {
    "Morvane is freeware. You may copy it",
    "and give it away freely, as long as",
    "no charge is made for it.",
};
constexpr const char* kHistory[] = {
    "Version 1 edited the elements of a voice;",
    "version 2.0 added the vector and voice",
    "common editors and the voice library;",
    "version 2.2 reads TG-33 dumps as well.",
    "Comments, bug reports and wishes for",
    "the next version are always welcome",
    "in the project's issue tracker.",
};
constexpr const char* kContact[] = {
    "Terms: see the file LICENSE",
    "Sources and issues: see the README",
};

constexpr TextGroup kGroups[] = {
    {kWhat, Qt::yellow},
    {kLicence, Qt::yellow},
    {kHistory, Qt::yellow},
    {kContact, Qt::red},
};
// Ties each group's line count to the text above, so adding or removing a line stops the build
// until this is updated.
static_assert(std::size(kWhat) == 4 && std::size(kLicence) == 3 && std::size(kHistory) == 7
              && std::size(kContact) == 2);

constexpr int kTextMargin = 10;
constexpr int kGroupGap = 16;

} // namespace

TAboutMorvane::TAboutMorvane(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("About Morvane"));
    setFixedSize(kClientSize);
    QPalette face = palette();
    face.setColor(QPalette::Window, Qt::black);
    setPalette(face);
    setAutoFillBackground(true);

    const int stripWidth = artwork::kStripWidth;
    Image1 = new QLabel(this);
    Image1->setPixmap(artwork::aboutPicture());
    // Centres the picture vertically: the top is (453 minus the picture's height) / 2, since
    // setFixedSize has already made height() 453.
    Image1->setGeometry(0, (height() - artwork::kPictureSize.height()) / 2, artwork::kPictureSize.width(),
                        artwork::kPictureSize.height());
    Label13 = artwork::makeVersionLabel(this);
    Label13->setGeometry(0, height() - 27, stripWidth, 13);

    // All lines of all groups are gathered first so that one font is fitted to the widest of them
    // and every label shares its size.
    QStringList allLines;
    for (const TextGroup& group : kGroups) {
        for (const char* line : group.lines)
            allLines << QString::fromLatin1(line);
    }
    // The column width: 427 less the strip and a 10-pixel margin on each side, the same space the
    // layout margins below leave.
    const int textWidth = width() - stripWidth - 2 * kTextMargin;
    const QFont textFont = fittedBoldFont(font(), allLines, textWidth, 13, 9);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(stripWidth + kTextMargin, 14, kTextMargin, 12);
    column->setSpacing(3);
    for (const TextGroup& group : kGroups) {
        // Every group but the first gets the gap before it; groups are told apart by address.
        if (&group != &kGroups[0])
            column->addSpacing(kGroupGap);
        for (const char* text : group.lines) {
            auto* line = new QLabel(QString::fromLatin1(text), this);
            line->setFont(textFont);
            line->setAlignment(Qt::AlignCenter);
            QPalette ink = line->palette();
            ink.setColor(QPalette::WindowText, group.colour);
            line->setPalette(ink);
            column->addWidget(line);
        }
    }
    // The stretch takes up the spare height, so the text stays at the top and the OK button at the
    // foot.
    column->addStretch();
    bOK = new QPushButton(artwork::buttonIcon(artwork::Glyph::Ok), QStringLiteral("OK"), this);
    bOK->setFixedSize(75, 25);
    bOK->setDefault(true);
    connect(bOK, &QPushButton::clicked, this, &QDialog::accept);
    column->addWidget(bOK, 0, Qt::AlignHCenter);
    bOK->setFocus();
}

void TAboutMorvane::setVisible(bool visible)
{
    // Places the dialog only on the change from hidden to shown, so showing one that is already
    // visible, or hiding it, never moves it.
    if (visible && !isVisible())
        placeWindow(*this, Placement::ScreenCentre);
    QDialog::setVisible(visible);
}

} // namespace morvane
