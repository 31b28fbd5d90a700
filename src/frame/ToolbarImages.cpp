/*
 * Paints the toolbar pictures with vector shapes instead of loading image files. Small painters
 * share one coordinate grid, and two dispatching functions turn on antialiasing and pick the
 * shapes by image number or by hot state. Those same functions feed both the pixmaps, drawn once
 * at the base size, and the icons, whose engine keeps the drawing to paint when needed, so a
 * changed shape shows in both.
 */
#include "frame/ToolbarImages.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "ui/DrawnIconEngine.h"

namespace frame {

namespace {

// Shared by several pictures: the arrow discs, the refresh arrows, the navigation pane's arrow and
// the Go button change together with it.
const QColor kGreen(0x2e, 0x9e, 0x3a);
const QColor kDarkGreen(0x1d, 0x6b, 0x26);
const QColor kOutline(0x55, 0x55, 0x55);

// A sheet of paper with a folded corner, used by new, stop and refresh.
void DrawPage(QPainter& p) {
    // The half coordinates are deliberate: a pen one unit wide centred on 3.5 covers exactly 3 to
    // 4, so at the base size the edge stays sharp under antialiasing.
    QPolygonF sheet({{3.5, 1.5}, {11.5, 1.5}, {14.5, 4.5}, {14.5, 16.5}, {3.5, 16.5}});
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(sheet);
    p.drawPolyline(QPolygonF({{11.5, 1.5}, {11.5, 4.5}, {14.5, 4.5}}));
}

// A green disc with an arrow pointing left (dir -1) or right (dir +1).
void DrawArrowDisc(QPainter& p, int dir) {
    p.setPen(QPen(kDarkGreen, 1));
    p.setBrush(kGreen);
    p.drawEllipse(QRectF(1.5, 1.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const double c = 9.0;
    // Multiplying by dir mirrors the arrow about x = 9. With dir -1 the tip lies at 4 and the tail
    // at 14; with +1 they change places.
    QPolygonF arrow({{c + 5 * dir, 9}, {c, 4}, {c, 7}, {c - 5 * dir, 7},
                     {c - 5 * dir, 11}, {c, 11}, {c, 14}});
    p.drawPolygon(arrow);
}

void DrawNew(QPainter& p) {
    DrawPage(p);
    p.setPen(QPen(QColor(0xe0, 0xa8, 0x00), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 9), QPointF(12, 17));
    p.drawLine(QPointF(8, 13), QPointF(16, 13));
}

void DrawStop(QPainter& p) {
    DrawPage(p);
    p.setPen(QPen(QColor(0xd0, 0x20, 0x20), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 7), QPointF(12, 13));
    p.drawLine(QPointF(12, 7), QPointF(6, 13));
}

void DrawRefresh(QPainter& p) {
    DrawPage(p);
    p.setPen(QPen(kGreen, 1.8));
    p.setBrush(Qt::NoBrush);
    const QRectF ring(5, 5.5, 8, 8);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The arcs
    // run from 30 to 180 and from 210 to 360 degrees, leaving two gaps for the arrowheads.
    p.drawArc(ring, 30 * 16, 150 * 16);
    p.drawArc(ring, 210 * 16, 150 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({{13.8, 6.5}, {13.8, 10.5}, {10.2, 9.0}}));
    // This is the first arrowhead turned half way round the ring's centre (9, 9.5): 13.8 becomes
    // 4.2 and 6.5 becomes 12.5. Move both together.
    p.drawPolygon(QPolygonF({{4.2, 12.5}, {4.2, 8.5}, {7.8, 10.0}}));
}

void DrawHome(QPainter& p) {
    p.setPen(QPen(QColor(0x8a, 0x2b, 0x10), 1));
    p.setBrush(QColor(0xc8, 0x40, 0x20));
    p.drawPolygon(QPolygonF({{9, 1.5}, {17, 8.5}, {1, 8.5}}));
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(0xf4, 0xe3, 0xb5));
    // Drawn after the roof so that the wall's top edge covers the roof's base line at 8.5.
    p.drawRect(QRectF(3.5, 8.5, 11, 8));
    p.setBrush(QColor(0x80, 0x50, 0x30));
    p.drawRect(QRectF(7.5, 11.5, 3, 5));
}

void DrawNavigationPane(QPainter& p) {
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 2.5, 15, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2a, 0x5d, 0xb0));
    // Without a pen the title strip stays between the frame's border lines; an outline would paint
    // over them.
    p.drawRect(QRectF(2, 3, 14, 2.5));
    p.setPen(QPen(kOutline, 1));
    p.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 15.5));
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    p.drawPolygon(QPolygonF({{8, 10.5}, {12, 7}, {12, 9}, {15, 9}, {15, 12}, {12, 12}, {12, 14}}));
}

void DrawMainToolbarImage(QPainter& p, int index) {
    p.setRenderHint(QPainter::Antialiasing);
    switch (index) {
        case 0: DrawNew(p); break;
        case 1: DrawArrowDisc(p, -1); break;
        case 2: DrawArrowDisc(p, +1); break;
        case 3: DrawStop(p); break;
        case 4: DrawRefresh(p); break;
        case 5: DrawHome(p); break;
        case 6: DrawNavigationPane(p); break;
        // An unknown number adds no shapes and reports no error.
        default: break;
    }
}

void DrawGoImage(QPainter& p, bool hot) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hot ? kGreen : kDarkGreen, 1));
    p.setBrush(hot ? QColor(0x5c, 0xc8, 0x66) : kGreen);
    p.drawRoundedRect(QRectF(1.5, 1.5, 15, 15), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{14, 9}, {9, 4}, {9, 7}, {4, 7}, {4, 11}, {9, 11}, {9, 14}}));
}

QPixmap AtScaleOne(const ui::IconDrawing& drawing) {
    return QPixmap::fromImage(ui::DrawIconImage(drawing, kToolbarImageSize, kToolbarImageSize));
}

QList<QSize> DesignedSizes() { return {QSize(kToolbarImageSize, kToolbarImageSize)}; }

}  // namespace

QPixmap MainToolbarImage(int index) {
    return AtScaleOne([index](QPainter& p) { DrawMainToolbarImage(p, index); });
}

QPixmap GoImage(bool hot) {
    return AtScaleOne([hot](QPainter& p) { DrawGoImage(p, hot); });
}

QIcon MainToolbarIcon(int index) {
    // The index is captured by value because the icon can run the drawing after this function has
    // returned.
    return ui::DrawnIcon(kToolbarImageSize, DesignedSizes(),
                         [index](QPainter& p) { DrawMainToolbarImage(p, index); });
}

QIcon GoIcon() {
    auto* engine = new ui::DrawnIconEngine(kToolbarImageSize, DesignedSizes(),
                                           [](QPainter& p) { DrawGoImage(p, false); });
    // Active is the mode Qt asks for when the pointer is over a button, which gives the lighter
    // hot picture.
    engine->SetDrawing(QIcon::Active, [](QPainter& p) { DrawGoImage(p, true); });
    // QIcon takes ownership of the engine, so it must not be deleted here.
    return QIcon(engine);
}

}  // namespace frame
