/*
 * Replaces the toolbar extension icons with ones Artwork draws, and leaves every other standard
 * icon to the wrapped style.
 */
#include "ProgramStyle.h"

#include "Artwork.h"

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QWidget>

namespace morvane {

ProgramStyle::ProgramStyle() = default;

QIcon ProgramStyle::standardIcon(StandardPixmap which, const QStyleOption* option, const QWidget* widget) const
{
    if (which != SP_ToolBarHorizontalExtensionButton && which != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(which, option, widget);
    const bool rightToLeft = (widget != nullptr ? widget->layoutDirection() : QApplication::layoutDirection())
                             == Qt::RightToLeft;
    // Vertical toolbars get a down arrow; horizontal ones point left in right-to-left layouts,
    // else right.
    const Qt::ArrowType towards = which == SP_ToolBarVerticalExtensionButton ? Qt::DownArrow
                                  : rightToLeft                               ? Qt::LeftArrow
                                                                              : Qt::RightArrow;
    const QColor colour = (widget != nullptr ? widget->palette() : QApplication::palette()).color(QPalette::ButtonText);
    QIcon icon;
    // Drawn at 16 and 32 pixels in the button text colour, so the icon has a sharp size for small
    // and large buttons.
    for (const int size : {16, 32})
        icon.addPixmap(artwork::moreArrows(towards, colour, size));
    return icon;
}

} // namespace morvane
