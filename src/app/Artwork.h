// The program's own pictures, drawn rather than stored, shared by the main
// window, the device dialog, the about box and the message dialogs.
#pragma once

#include "Version.h"

#include <string_view>

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

class QLabel;
class QWidget;

namespace morvane::artwork {

// Every picture of the left strip has this size.
inline constexpr QSize kPictureSize{89, 275};
inline constexpr int kStripWidth = 89;

inline constexpr const char* kVersionText = "Version 2.2";
static_assert(std::string_view(kVersionText).substr(8) == std::string_view(kVersionNumber));

// The picture of the main window's strip (the device dialog shows it too):
// the vector square with a level-vector path, the name, two waveforms.
QPixmap stripPicture();

// The about box's own picture: an envelope, the monogram, a few keys.
QPixmap aboutPicture();

// The small picture beside a button's caption.
enum class Glyph { Ok, Yes, No };
QIcon buttonIcon(Glyph glyph);

// The pictures of the two auto-send buttons: a dump leaving for the
// instrument, and the same held back.
QPixmap autoSendPicture(bool on);

// The program's icon, square, `size` pixels wide: the vector square with a
// level-vector path on a dark tile. No text, so it needs no fonts and reads
// at 16 pixels as well as at 256.
QImage programIcon(int size);
// The sizes installed as theme icons, for launchers and file managers.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};
// The sizes a window carries. Every size given to a window goes to the
// window system with each window made, and the 256-pixel one alone is about
// a quarter of a megabyte; title bars and task switchers use the small ones,
// and the launcher takes the large ones from the installed theme icons.
inline constexpr int kWindowIconSizes[] = {16, 22, 24, 32, 48, 64};

// The picture of a bar's button for what does not fit: two chevrons in
// `colour`, pointing `towards` the items left out, `size` pixels square.
QPixmap moreArrows(Qt::ArrowType towards, const QColor& colour, int size);

// "Version 2.2" in teal bold, centred, for the foot of a picture strip.
QLabel* makeVersionLabel(QWidget* parent);

} // namespace morvane::artwork
