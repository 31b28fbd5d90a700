/*
 * Draws the item pictures with QPainter calls on a 16x16 grid and hands them out as icons, pixmaps
 * or one strip. The constructor makes an icon for every combination of image, selected image and
 * failure mark, but each holds only closures. When Qt first needs a picture, the icon engine runs
 * the closure, which goes through DrawItemImage to the shape functions. Pixmap and Strip take
 * their pictures from those same icons, so there is one source for every form.
 */
#include "treeview/ItemImages.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/DrawnIconEngine.h"

namespace {

void DrawFolder(QPainter& g, bool open) {
    g.setPen(QColor(0xB0, 0x80, 0x10));
    g.setBrush(QColor(0xF2, 0xC1, 0x4E));
    g.drawRect(1, 3, 6, 2);  // tab
    // The open folder is a back sheet with a lighter, slanted front painted over it, so the back
    // must come first.
    if (open) {
        g.drawRect(1, 4, 13, 9);
        g.setBrush(QColor(0xFF, 0xDD, 0x80));
        QPolygon front;
        front << QPoint(3, 7) << QPoint(15, 7) << QPoint(13, 13) << QPoint(1, 13);
        g.drawPolygon(front);
    } else {
        g.drawRect(1, 4, 13, 9);
    }
}

void DrawPage(QPainter& g) {
    g.setPen(QColor(0x60, 0x70, 0x80));
    g.setBrush(Qt::white);
    g.drawRect(2, 1, 11, 14);
    g.setPen(QPen(QColor(0x1E, 0x6F, 0xD9), 2));
    g.setBrush(Qt::NoBrush);
    // A blue "e".
    g.drawArc(QRect(4, 5, 7, 7), 0, 300 * 16);
    g.drawLine(5, 8, 10, 8);
}

void DrawGrid(QPainter& g) {
    g.setPen(QColor(0x20, 0x50, 0x90));
    g.setBrush(QColor(0xDD, 0xEE, 0xFF));
    g.drawRect(7, 7, 8, 7);
    g.drawLine(11, 7, 11, 14);
    g.drawLine(7, 10, 15, 10);
}

void DrawSwirl(QPainter& g) {
    g.setBrush(Qt::NoBrush);
    g.setPen(QPen(QColor(0xF0, 0x78, 0x10), 2));
    QPainterPath path;
    path.moveTo(8, 8);
    // Forty short lines make a spiral: the angle reaches 14 radians, a little over two turns,
    // while the radius grows to 7.2 around the centre (8, 8).
    for (int i = 1; i <= 40; ++i) {
        const double a = i * 0.35;
        const double r = 0.18 * i;
        path.lineTo(8 + r * std::cos(a), 8 + r * std::sin(a));
    }
    g.drawPath(path);
}

void DrawStar(QPainter& g) {
    QPolygonF star;
    // Ten corners, 36 degrees apart, alternate between the outer and inner radius. The first
    // points straight up, as y grows downwards: i = 0 gives (8, 1).
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 == 0 ? 7.5 : 3.2;
        star << QPointF(8 + r * std::cos(a), 8.5 + r * std::sin(a));
    }
    g.setPen(QColor(0xC0, 0x90, 0x00));
    g.setBrush(QColor(0xFF, 0xD7, 0x00));
    g.drawPolygon(star);
}

void DrawPlus(QPainter& g) {
    g.setPen(QPen(QColor(0x10, 0x90, 0x30), 2));
    g.drawLine(11, 7, 11, 14);
    g.drawLine(7, 11, 15, 11);
}

void DrawGlobe(QPainter& g) {
    g.setPen(QColor(0x10, 0x50, 0xA0));
    g.setBrush(QColor(0x60, 0xA8, 0xF0));
    g.drawEllipse(QRect(2, 2, 12, 12));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QRect(5, 2, 6, 12));
    g.drawLine(2, 8, 14, 8);
}

void DrawCircularArrows(QPainter& g) {
    g.setPen(QPen(QColor(0x10, 0x90, 0x30), 1.5));
    g.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. The two
    // arcs cover 30 to 150 and 210 to 330 degrees, leaving gaps at the left and right.
    g.drawArc(QRect(0, 0, 16, 16), 30 * 16, 120 * 16);
    g.drawArc(QRect(0, 0, 16, 16), 210 * 16, 120 * 16);
}

void DrawDownArrow(QPainter& g) {
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x10, 0xA0, 0x30));
    QPolygon arrow;
    arrow << QPoint(9, 6) << QPoint(13, 6) << QPoint(13, 10) << QPoint(16, 10) << QPoint(11, 16)
          << QPoint(6, 10) << QPoint(9, 10);
    g.drawPolygon(arrow);
}

// A small red disc with a white "!" over the lower right corner: the item's
// last download failed.
void DrawFailureBadge(QPainter& g) {
    // Set again here because DrawItemImage turns smoothing off for the plain folders, and the disc
    // is round.
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setPen(QPen(Qt::white, 1));
    g.setBrush(QColor(0xD0, 0x20, 0x20));
    g.drawEllipse(QRectF(8, 8, 8, 8));
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::white);
    g.drawRect(QRectF(11.25, 9.5, 1.5, 3.5));
    g.drawRect(QRectF(11.25, 13.75, 1.5, 1.5));
}

void DrawItemImage(QPainter& g, int index, bool failed) {
    g.setRenderHint(QPainter::Antialiasing, index != IMG_FOLDER && index != IMG_FOLDER_OPEN);
    switch (index) {
        case IMG_FOLDER: DrawFolder(g, false); break;
        case IMG_FOLDER_OPEN: DrawFolder(g, true); break;
        case IMG_PAGE: DrawPage(g); break;
        // Combined pictures depend on the order: the second shape is painted over the first.
        case IMG_FEED: DrawFolder(g, false); DrawGrid(g); break;
        case IMG_HOT: DrawSwirl(g); break;
        case IMG_FAV: DrawStar(g); break;
        case IMG_FEED_DOC: DrawFolder(g, false); DrawPlus(g); break;
        case IMG_REMOTE: DrawGlobe(g); DrawCircularArrows(g); break;
        case IMG_UPDATE: DrawGlobe(g); DrawDownArrow(g); break;
        default: break;
    }
    // Last, so the mark lies on top of the picture. An unknown index draws nothing but this mark.
    if (failed) DrawFailureBadge(g);
}

// Captures by value, because the engine keeps the closure and runs it long after this call has
// returned.
ui::IconDrawing ItemDrawing(int index, bool failed) {
    return [index, failed](QPainter& g) { DrawItemImage(g, index, failed); };
}

// The QIcon takes ownership of the engine. Only Normal and Selected get a drawing, so the engine
// derives the disabled and active looks from the normal one.
QIcon MakeIcon(int image, int selectedImage, bool failed) {
    auto* engine = new ui::DrawnIconEngine(kItemImageSize, {QSize(kItemImageSize, kItemImageSize)},
                                           ItemDrawing(image, failed));
    engine->SetDrawing(QIcon::Selected, ItemDrawing(selectedImage, failed));
    return QIcon(engine);
}

// Numbers the combinations without gaps, the selected image varying fastest. Image 2 with selected
// image 3 is slot 2 * 9 + 3 = 21, or (9 + 2) * 9 + 3 = 102 when failed. The highest slot is 161,
// hence 162 icons. Nothing is checked here, so callers must pass indexes within the table.
size_t IconSlot(int image, int selectedImage, bool failed) {
    return (static_cast<size_t>(failed) * IMG_COUNT + static_cast<size_t>(image)) * IMG_COUNT +
           static_cast<size_t>(selectedImage);
}

}  // namespace

ItemImages::ItemImages() {
    // Making an icon draws nothing: each picture is drawn when first shown.
    m_icons.resize(IconSlot(IMG_COUNT - 1, IMG_COUNT - 1, true) + 1);
    for (bool failed : {false, true}) {
        for (int image = 0; image < IMG_COUNT; ++image) {
            for (int selected = 0; selected < IMG_COUNT; ++selected) {
                m_icons[IconSlot(image, selected, failed)] = MakeIcon(image, selected, failed);
            }
        }
    }
}

// The first call fills in all the pictures at once; the vector does not grow afterwards, so
// returned references stay valid as long as this object. An index outside the table makes at()
// throw.
const QPixmap& ItemImages::Pixmap(int index) const {
    if (m_pixmaps.empty()) {
        for (int i = 0; i < IMG_COUNT; ++i) {
            m_pixmaps.push_back(
                Icon(i, i).pixmap(QSize(kItemImageSize, kItemImageSize), 1.0, QIcon::Normal));
        }
    }
    return m_pixmaps.at(static_cast<size_t>(index));
}

QIcon ItemImages::Icon(int image, int selectedImage, bool failed) const {
    // Either index outside the table gives a null icon instead of reading a wrong slot.
    if (image < 0 || image >= IMG_COUNT || selectedImage < 0 || selectedImage >= IMG_COUNT) {
        return {};
    }
    return m_icons[IconSlot(image, selectedImage, failed)];
}

QPixmap ItemImages::Strip() const {
    QPixmap strip(kItemImageSize * IMG_COUNT, kItemImageSize);
    // The pictures have a transparent ground and a new pixmap starts uninitialised, so the strip
    // is filled first. Picture i then starts at x = 16 * i.
    strip.fill(Qt::white);
    QPainter g(&strip);
    for (int i = 0; i < IMG_COUNT; ++i) g.drawPixmap(kItemImageSize * i, 0, Pixmap(i));
    return strip;
}
