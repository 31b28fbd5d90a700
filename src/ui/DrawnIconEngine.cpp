#include "ui/DrawnIconEngine.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QPaintDevice>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QVersionNumber>
#include <algorithm>

namespace ui {

namespace {

int SquareSide(const QSize& size) { return std::max(0, std::min(size.width(), size.height())); }

// Whether QIcon::pixmap hands scaledPixmap the logical size. Qt 6.8 and
// later do; Qt before 6.8 hands it the size already multiplied by the
// scale. The Qt library the program runs with decides, not the one it was
// built with, as a program built with an older Qt runs with a newer one.
bool ScaledPixmapGetsLogicalSize() {
    static const bool logical = QLibraryInfo::version() >= QVersionNumber(6, 8);
    return logical;
}

// What the style makes of a picture for a mode it has no picture of its own
// for: greyed when disabled, tinted when selected. Without a widget style
// (no QApplication) the picture stays as it is.
QPixmap Generated(QIcon::Mode mode, const QPixmap& normal) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return normal;
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    QPixmap generated = QApplication::style()->generatedIconPixmap(mode, normal, &option);
    return generated.isNull() ? normal : generated;
}

}  // namespace

QImage DrawIconImage(const IconDrawing& drawing, int units, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(side / qreal(units), side / qreal(units));
    drawing(painter);
    painter.end();
    return image;
}

DrawnIconEngine::DrawnIconEngine(int units, QList<QSize> designedSizes, IconDrawing normal)
    : m_units(units), m_designedSizes(std::move(designedSizes)) {
    m_drawings[QIcon::Normal] = std::move(normal);
}

void DrawnIconEngine::SetDrawing(QIcon::Mode mode, IconDrawing drawing) {
    m_drawings.at(static_cast<size_t>(mode)) = std::move(drawing);
    m_drawn.clear();
}

QPixmap DrawnIconEngine::Draw(int side, QIcon::Mode mode) const {
    return QPixmap::fromImage(DrawIconImage(m_drawings[static_cast<size_t>(mode)], m_units, side));
}

QPixmap DrawnIconEngine::Picture(int side, QIcon::Mode mode, qreal scale) {
    if (side <= 0 || !m_drawings[QIcon::Normal]) return {};
    const bool ownDrawing = static_cast<bool>(m_drawings[static_cast<size_t>(mode)]);
    // A derived picture is made for the palette of the moment (greyed against
    // the window colour); after a change of palette it is derived anew.
    const qint64 palette = ownDrawing || !qGuiApp ? 0 : QGuiApplication::palette().cacheKey();
    auto [it, inserted] = m_drawn.try_emplace({side, static_cast<int>(mode)});
    Drawn& drawn = it->second;
    if (inserted || drawn.palette != palette) {
        drawn.picture =
            ownDrawing ? Draw(side, mode) : Generated(mode, Picture(side, QIcon::Normal, scale));
        drawn.picture.setDevicePixelRatio(scale);
        drawn.palette = palette;
    }
    QPixmap picture = drawn.picture;
    picture.setDevicePixelRatio(scale);  // copies only when asked at another scale
    return picture;
}

void DrawnIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) {
    const QPaintDevice* device = painter->device();
    const qreal scale = device    ? device->devicePixelRatio()
                        : qGuiApp ? qGuiApp->devicePixelRatio()
                                  : 1.0;
    const int logical = SquareSide(rect.size());
    QRect square(0, 0, logical, logical);
    square.moveCenter(rect.center());
    const QPixmap picture = Picture(SquareSide(QSize(logical, logical) * scale), mode, scale);
    if (!picture.isNull()) painter->drawPixmap(square, picture);
}

QSize DrawnIconEngine::actualSize(const QSize& size, QIcon::Mode, QIcon::State) {
    // A drawing fills whatever square it is given.
    const int side = SquareSide(size);
    return QSize(side, side);
}

QPixmap DrawnIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) {
    return Picture(SquareSide(size), mode, 1.0);
}

QPixmap DrawnIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State,
                                      qreal scale) {
    const QSize device = ScaledPixmapGetsLogicalSize() ? size * scale : size;
    return Picture(SquareSide(device), mode, scale);
}

QList<QSize> DrawnIconEngine::availableSizes(QIcon::Mode, QIcon::State) { return m_designedSizes; }

QIconEngine* DrawnIconEngine::clone() const { return new DrawnIconEngine(*this); }

QString DrawnIconEngine::key() const { return QStringLiteral("ui::DrawnIconEngine"); }

bool DrawnIconEngine::isNull() { return !m_drawings[QIcon::Normal]; }

QIcon DrawnIcon(int units, QList<QSize> designedSizes, IconDrawing normal) {
    return QIcon(new DrawnIconEngine(units, std::move(designedSizes), std::move(normal)));
}

}  // namespace ui
