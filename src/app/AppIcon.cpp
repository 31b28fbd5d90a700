/*
 * Paints one vector picture in a 32-unit square and gives the same painting function to both
 * drawing helpers, so an image for a file and the window's icon show the same design. The pixmap
 * is made from the image, and the icon is offered in the sizes of kAppIconSizes.
 */
#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/DrawnIconEngine.h"

namespace app {

namespace {

// The side of the square the drawing paints in.
constexpr int kUnits = 32;

void DrawAppIcon(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);

    // The globe.
    QRadialGradient sea(QPointF(12, 10), 18);
    // Centred up and left of the globe's middle at (16, 16), so the light seems to fall from
    // there.
    sea.setColorAt(0, QColor(0x7f, 0xc4, 0xff));
    sea.setColorAt(1, QColor(0x1f, 0x5f, 0xb8));
    p.setPen(QPen(QColor(0x16, 0x40, 0x80), 1.2));
    p.setBrush(sea);
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(10, 3, 12, 26));
    p.drawLine(QPointF(3, 16), QPointF(29, 16));
    p.drawLine(QPointF(16, 3), QPointF(16, 29));

    // The tree branch in front: a folder line with two leaves.
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.4));
    // The two arms end at x = 11, at heights 23 and 27, the middles of the leaf boxes drawn next.
    p.drawPolyline(QPolygonF({{5, 20}, {5, 27}, {11, 27}}));
    p.drawLine(QPointF(5, 23), QPointF(11, 23));
    p.setPen(QPen(QColor(0x90, 0x60, 0x00), 1));
    p.setBrush(QColor(0xff, 0xc8, 0x30));
    p.drawRect(QRectF(11, 21, 5, 4));
    p.drawRect(QRectF(11, 25, 5, 4));
}

}  // namespace

QImage AppIconImage(int size) { return ui::DrawIconImage(DrawAppIcon, kUnits, size); }

// Unlike the image, a QPixmap needs the Qt GUI application to exist.
QPixmap AppIconPixmap(int size) { return QPixmap::fromImage(AppIconImage(size)); }

QIcon AppIcon() {
    QList<QSize> sizes;
    for (int size : kAppIconSizes) sizes.append(QSize(size, size));
    return ui::DrawnIcon(kUnits, sizes, DrawAppIcon);
}

}  // namespace app
