#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace app {

QImage AppIconImage(int size) {
    QImage pm(size, size, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 32.0, size / 32.0);

    // The globe.
    QRadialGradient sea(QPointF(12, 10), 18);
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
    p.drawPolyline(QPolygonF({{5, 20}, {5, 27}, {11, 27}}));
    p.drawLine(QPointF(5, 23), QPointF(11, 23));
    p.setPen(QPen(QColor(0x90, 0x60, 0x00), 1));
    p.setBrush(QColor(0xff, 0xc8, 0x30));
    p.drawRect(QRectF(11, 21, 5, 4));
    p.drawRect(QRectF(11, 25, 5, 4));
    p.end();
    return pm;
}

QPixmap AppIconPixmap(int size) { return QPixmap::fromImage(AppIconImage(size)); }

QIcon AppIcon() {
    QIcon icon;
    for (int size : kAppIconSizes) icon.addPixmap(AppIconPixmap(size));
    return icon;
}

}  // namespace app
