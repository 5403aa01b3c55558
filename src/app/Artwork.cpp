/*
 * Draws every picture the program shows at run time with QPainter instead of loading files: the
 * icon, the two strip pictures, button glyphs, the auto-send pictures, overflow chevrons and a
 * version label. The strip and about pictures start from the gradient image of blankPicture and
 * then call the private draw helpers in turn. Each helper sets the pen and brush it needs before
 * drawing, so only their overlap depends on the order of calls. Those two pictures are painted
 * into a QImage and turned into a QPixmap only at the end, while the small glyphs are painted
 * straight into pixmaps.
 */
#include "Artwork.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvane::artwork {

namespace {

// Drawn into an image, so that any thread may draw it.
QImage blankPicture(const QColor& top, const QColor& bottom)
{
    // Format_RGB32 has no alpha, and the gradient below covers every pixel, so the image needs no
    // clearing first.
    QImage picture(kPictureSize, QImage::Format_RGB32);
    QPainter p(&picture);
    QLinearGradient fill(0, 0, 0, kPictureSize.height());
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.fillRect(picture.rect(), fill);
    p.setPen(QColor(70, 70, 90));
    // The rectangle is shrunk by one pixel on the right and bottom so the outline stays inside the
    // image: for an 89×275 picture the border runs from x 0 to 88 and y 0 to 274.
    p.drawRect(picture.rect().adjusted(0, 0, -1, -1));
    // The painter is ended here, before the image is handed back; stripPicture and aboutPicture
    // then open their own painter on it.
    p.end();
    return picture;
}

QFont boldFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // A pixel size keeps the text the same number of pixels on any screen, which the fixed layouts
    // of these pictures depend on.
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// The four elements at the corners of a diamond, A at the top, with the path
// a level vector takes between them.
void drawVectorSquare(QPainter& p, QPointF centre, qreal radius)
{
    // The corners sit `radius` away from the centre; with centre (44.5, 56) and radius 28, as
    // stripPicture passes, the top is (44.5, 28) and the bottom is (44.5, 84).
    const QPointF top = centre + QPointF(0, -radius);
    const QPointF right = centre + QPointF(radius, 0);
    const QPointF bottom = centre + QPointF(0, radius);
    const QPointF left = centre + QPointF(-radius, 0);

    p.setPen(QPen(QColor(60, 90, 150), 1));
    p.setBrush(QColor(20, 30, 60));
    p.drawPolygon(QPolygonF{top, right, bottom, left});
    p.setPen(QPen(QColor(50, 70, 120), 1, Qt::DotLine));
    p.drawLine(top, bottom);
    p.drawLine(left, right);

    // Every control point is a fraction of `radius`, so the path scales with the diamond; its two
    // cubic segments meet at (0.2r, 0.05r) from the centre.
    QPainterPath path(centre + QPointF(-radius * 0.55, -radius * 0.1));
    path.cubicTo(centre + QPointF(-radius * 0.2, -radius * 0.9), centre + QPointF(radius * 0.6, -radius * 0.4),
                 centre + QPointF(radius * 0.2, radius * 0.05));
    path.cubicTo(centre + QPointF(-radius * 0.1, radius * 0.4), centre + QPointF(radius * 0.3, radius * 0.7),
                 centre + QPointF(radius * 0.5, radius * 0.3));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::yellow, 1.6));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 150, 0));
    // Nine dots at 0, 1/8, …, 1 of the path; the last one falls where the larger red end dot is
    // drawn next, which covers it.
    for (int step = 0; step <= 8; ++step)
        p.drawEllipse(path.pointAtPercent(step / 8.0), 1.8, 1.8);
    p.setBrush(Qt::red);
    p.drawEllipse(path.pointAtPercent(1.0), 2.8, 2.8);

    p.setFont(boldFont(10));
    p.setPen(Qt::cyan);
    const QSizeF box(12, 12);
    // Each 12×12 label box sits just outside its corner; the top box starts 13 above the corner,
    // so it ends one pixel short of it.
    p.drawText(QRectF(top + QPointF(-6, -13), box), Qt::AlignCenter, QStringLiteral("A"));
    p.drawText(QRectF(right + QPointF(1, -6), box), Qt::AlignCenter, QStringLiteral("B"));
    p.drawText(QRectF(bottom + QPointF(-6, 1), box), Qt::AlignCenter, QStringLiteral("C"));
    p.drawText(QRectF(left + QPointF(-13, -6), box), Qt::AlignCenter, QStringLiteral("D"));
}

// One wave across the picture; shape maps a phase in turns to -1..1.
template <typename Shape>
void drawWave(QPainter& p, QRectF band, QColor colour, qreal turns, Shape shape)
{
    QPainterPath path;
    // Two samples per pixel of width: a band 73 wide gives 146 steps and 147 points.
    const int steps = static_cast<int>(band.width()) * 2;
    for (int i = 0; i <= steps; ++i) {
        const qreal x = band.left() + band.width() * i / steps;
        // A shape value of 1 reaches the band's top and -1 its bottom, since y grows downward;
        // `turns` sets how many cycles fit across, so 2.0 draws two full periods.
        const qreal y = band.center().y() - band.height() / 2 * shape(turns * i / steps);
        if (i == 0)
            path.moveTo(x, y);
        else
            path.lineTo(x, y);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour, 1.4));
    p.drawPath(path);
}

void drawName(QPainter& p, QRectF area)
{
    // save and restore keep this helper's translation and rotation from reaching the helpers drawn
    // after it on the same painter.
    p.save();
    p.translate(area.center());
    p.rotate(-90);
    // After the -90° turn the text box swaps width and height, centred on the origin: an area of
    // 62×124 gives a box 124 wide and 62 high, read from bottom to top.
    const QRectF text(-area.height() / 2, -area.width() / 2, area.height(), area.width());
    QLinearGradient fill(text.topLeft(), text.topRight());
    fill.setColorAt(0, QColor(255, 120, 0));
    fill.setColorAt(1, Qt::yellow);
    const QString name = QStringLiteral("MORVANE");
    // The largest size from 24 down to 8 that fits. Each size tried loads a
    // font of its own, which is slow at start-up: the first guess scales the
    // width at 24, and only the sizes next to it are tried.
    const qreal room = text.width() - 6;
    const auto fits = [&](int size) { return QFontMetricsF(boldFont(size)).horizontalAdvance(name) <= room; };
    const qreal widthAt24 = QFontMetricsF(boldFont(24)).horizontalAdvance(name);
    // For example, if the name measured 150 at size 24 with room 118, the guess is int(24 × 118 /
    // 150) = 18, and the loops below step from there.
    int size = widthAt24 <= room ? 24 : std::clamp(static_cast<int>(24 * room / widthAt24), 8, 24);
    // The first loop grows the size while the next one up still fits; the second shrinks it while
    // the current one does not, stopping at 8 even if 8 is still too wide.
    while (size < 24 && fits(size + 1))
        ++size;
    while (size > 8 && !fits(size))
        --size;
    p.setFont(boldFont(size));
    p.setPen(QPen(QBrush(fill), 1));
    p.drawText(text, Qt::AlignCenter, name);
    p.restore();
}

void drawEnvelope(QPainter& p, QRectF area)
{
    p.setPen(QPen(QColor(60, 40, 80), 1));
    // Five guide lines, at 0, ¼, ½, ¾ and the full height of the area.
    for (int i = 0; i <= 4; ++i) {
        const qreal y = area.top() + area.height() * i / 4;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    const qreal w = area.width();
    const qreal h = area.height();
    // The polygon starts and ends on the bottom corners, so the filled shape closes along the
    // bottom edge; the inner points are fractions of the area's size.
    const QPolygonF points{
        area.bottomLeft(),
        area.topLeft() + QPointF(w * 0.15, h * 0.05),
        area.topLeft() + QPointF(w * 0.35, h * 0.35),
        area.topLeft() + QPointF(w * 0.65, h * 0.5),
        area.topLeft() + QPointF(w * 0.8, h * 0.5),
        area.bottomRight(),
    };
    QPainterPath fill;
    fill.addPolygon(points);
    fill.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 255, 0, 50));
    p.drawPath(fill);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::green, 1.6));
    p.drawPolyline(points);
    p.setBrush(Qt::green);
    p.setPen(Qt::NoPen);
    // Dots go only on the four inner points, not on the two bottom corners.
    for (int i = 1; i + 1 < points.size(); ++i)
        p.drawEllipse(points[i], 2, 2);
}

void drawMonogram(QPainter& p, QPointF centre)
{
    // The glow is wider than both rings and fades to full transparency at 38, and it is drawn
    // first so the rings and the letter lie on top of it.
    QRadialGradient glow(centre, 38);
    glow.setColorAt(0, QColor(120, 40, 160, 160));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawEllipse(centre, 38, 38);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 200, 0), 1.5));
    p.drawEllipse(centre, 30, 30);
    p.setPen(QPen(QColor(255, 120, 0), 1));
    p.drawEllipse(centre, 34, 34);
    p.setFont(boldFont(36));
    p.setPen(Qt::yellow);
    p.drawText(QRectF(centre.x() - 30, centre.y() - 30, 60, 60), Qt::AlignCenter, QStringLiteral("M"));
}

void drawKeys(QPainter& p, QRectF area)
{
    constexpr int kWhiteKeys = 6;
    // With the 81-wide area aboutPicture passes, each white key is 13.5 wide.
    const qreal keyWidth = area.width() / kWhiteKeys;
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(235, 235, 225));
    for (int i = 0; i < kWhiteKeys; ++i)
        p.drawRect(QRectF(area.left() + i * keyWidth, area.top(), keyWidth, area.height()));
    // Black keys after the first, second, fourth and fifth white key.
    constexpr bool kBlackAfter[kWhiteKeys - 1] = {true, true, false, true, true};
    p.setBrush(QColor(20, 20, 20));
    for (int i = 0; i < kWhiteKeys - 1; ++i) {
        // A black key is centred on the boundary after white key i, 0.6 of a key wide and 0.6 of
        // the height; it is drawn after the white keys so it covers them.
        if (kBlackAfter[i])
            p.drawRect(QRectF(area.left() + (i + 1) * keyWidth - keyWidth * 0.3, area.top(), keyWidth * 0.6,
                              area.height() * 0.6));
    }
}

} // namespace

QImage programIcon(int size)
{
    // A premultiplied ARGB image cleared to transparent leaves the corners outside the rounded
    // tile see-through.
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // All drawing below uses a 64-unit square: a size of 16 scales by 0.25, and 256 by 4.
    p.scale(size / 64.0, size / 64.0);
    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(30, 30, 60));
    tile.setColorAt(1, Qt::black);
    p.setPen(QPen(QColor(90, 110, 160), 2));
    p.setBrush(tile);
    // The tile is inset by 2 units so its 2-wide outline stays inside the 64-unit square.
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

    const QPointF centre(32, 32);
    const qreal radius = 24;
    p.setPen(QPen(QColor(90, 130, 210), 2.5));
    p.setBrush(QColor(20, 40, 90));
    p.drawPolygon(QPolygonF{centre + QPointF(0, -radius), centre + QPointF(radius, 0), centre + QPointF(0, radius),
                            centre + QPointF(-radius, 0)});
    QPainterPath path(centre + QPointF(-14, 4));
    path.cubicTo(centre + QPointF(-8, -20), centre + QPointF(6, 20), centre + QPointF(13, -5));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::yellow, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::red);
    p.drawEllipse(path.pointAtPercent(1.0), 5, 5);
    return icon;
}

QPixmap stripPicture()
{
    // The coordinates in this function and in aboutPicture assume the 89-pixel width of
    // kPictureSize; 44.5 is its centre.
    QImage picture = blankPicture(QColor(16, 24, 56), Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    drawVectorSquare(p, QPointF(44.5, 56), 28);
    drawName(p, QRectF(14, 98, 62, 124));
    // Bands 73 wide starting at x 8 leave 8 pixels on each side of the 89-pixel picture.
    drawWave(p, QRectF(8, 226, 73, 16), Qt::cyan, 2.0,
             [](qreal t) { return std::sin(2 * std::numbers::pi * t); });
    // Two operators: a carrier whose phase a second sine bends.
    drawWave(p, QRectF(8, 248, 73, 16), Qt::green, 2.0, [](qreal t) {
        const qreal phase = 2 * std::numbers::pi * t;
        // The modulating sine runs three times as fast as the carrier and shifts its phase by up
        // to 1.6 radians.
        return std::sin(phase + 1.6 * std::sin(3 * phase));
    });
    p.end();
    return QPixmap::fromImage(picture);
}

QPixmap aboutPicture()
{
    QImage picture = blankPicture(QColor(30, 10, 44), Qt::black);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    drawEnvelope(p, QRectF(8, 12, 73, 60));
    drawMonogram(p, QPointF(44.5, 136));
    // Antialiasing is turned off for the keys so their straight edges stay sharp on the pixel
    // grid.
    p.setRenderHint(QPainter::Antialiasing, false);
    drawKeys(p, QRectF(4, 208, 81, 58));
    p.end();
    return QPixmap::fromImage(picture);
}

QIcon buttonIcon(Glyph glyph)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (glyph) {
    case Glyph::Ok:
    // Ok and Yes share the same tick.
    case Glyph::Yes: {
        // A 4-wide dark stroke under a 2-wide bright stroke along the same points gives the tick
        // an outline.
        const QPolygonF tick{QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)};
        p.setPen(QPen(QColor(0, 90, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(tick);
        p.setPen(QPen(QColor(40, 200, 40), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(tick);
        break;
    }
    case Glyph::No:
        p.setPen(QPen(QColor(210, 0, 0), 2.2));
        p.drawEllipse(QPointF(8, 8), 5.8, 5.8);
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        break;
    }
    return QIcon(pixmap);
}

QPixmap autoSendPicture(bool on)
{
    QPixmap pixmap(28, 18);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // A MIDI plug on the left, an arrow towards the instrument.
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(QPointF(7, 9), 6, 6);
    p.setBrush(QColor(40, 40, 40));
    for (const QPointF& pin : {QPointF(4.5, 8), QPointF(7, 6), QPointF(9.5, 8), QPointF(5.5, 11), QPointF(8.5, 11)})
        p.drawEllipse(pin, 0.9, 0.9);
    // The arrow is green when on and grey when off; only the off state adds the red slash below.
    const QColor arrow = on ? QColor(30, 170, 30) : QColor(150, 150, 150);
    p.setPen(QPen(arrow, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(15, 9), QPointF(25, 9));
    p.drawPolyline(QPolygonF{QPointF(21, 5), QPointF(25, 9), QPointF(21, 13)});
    if (!on) {
        p.setPen(QPen(QColor(210, 0, 0), 2.2));
        p.drawLine(QPointF(16, 3), QPointF(25, 15));
    }
    return pixmap;
}

QPixmap moreArrows(Qt::ArrowType towards, const QColor& colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn pointing right on a 16-pixel square, then turned.
    p.translate(size / 2.0, size / 2.0);
    p.scale(size / 16.0, size / 16.0);
    switch (towards) {
    case Qt::LeftArrow: p.rotate(180); break;
    case Qt::DownArrow: p.rotate(90); break;
    case Qt::UpArrow: p.rotate(-90); break;
    default: break;
    }
    p.setPen(QPen(colour, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Two chevrons 4.5 units apart: the first spans x -4 to -0.5 and the second x 0.5 to 4.
    for (const qreal x : {-4.0, 0.5})
        p.drawPolyline(QPolygonF{QPointF(x, -3.5), QPointF(x + 3.5, 0), QPointF(x, 3.5)});
    p.end();
    return pixmap;
}

QLabel* makeVersionLabel(QWidget* parent)
{
    // The label is created with `parent` as its Qt parent, which deletes it along with itself.
    auto* label = new QLabel(QString::fromLatin1(kVersionText), parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::darkCyan);  // teal
    label->setPalette(palette);
    return label;
}

} // namespace morvane::artwork
