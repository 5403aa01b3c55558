// The program's style: the desktop's own (or the one the user chose), with
// the pictures the program draws itself in place of those the style reads
// from image files. Reading the first image file loads every image format
// plugin Qt has; a menu bar reads one as it is made, for its button that
// shows the menus that do not fit.
#pragma once

#include <QProxyStyle>

namespace morvane {

class ProgramStyle : public QProxyStyle {
public:
    ProgramStyle();

    QIcon standardIcon(StandardPixmap which, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

} // namespace morvane
