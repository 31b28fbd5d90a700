#pragma once
// An icon the program draws itself, drawn only when Qt asks for it, at the
// device size it asks (so it is sharp at any screen scale) and kept for the
// next time. Nothing is drawn when the icon is made, which keeps the
// pictures of the window off its start.

#include <QIconEngine>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <array>
#include <functional>
#include <map>
#include <utility>

class QPainter;

namespace ui {

// Paints a picture into the square from (0, 0) to (units, units) of a
// painter already scaled to the picture's device pixels; it sets its own
// render hints.
using IconDrawing = std::function<void(QPainter&)>;

// The picture `drawing` makes at side x side device pixels, on a
// transparent ground. Needs no application object.
QImage DrawIconImage(const IconDrawing& drawing, int units, int side);

class DrawnIconEngine final : public QIconEngine {
public:
    // `designedSizes` are the logical sizes the picture is meant for; Qt is
    // told they are the sizes available.
    DrawnIconEngine(int units, QList<QSize> designedSizes, IconDrawing normal);

    // A picture of its own for `mode` (Selected, Active, ...); a mode
    // without one gets the normal picture as the style derives it for that
    // mode, as Qt does for an icon made of pixmaps.
    void SetDrawing(QIcon::Mode mode, IconDrawing drawing);

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    // `size` is logical with Qt 6.8 and later, in device pixels before.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    DrawnIconEngine(const DrawnIconEngine& other) = default;

    // The picture for `mode` at side x side device pixels, drawn on first
    // use. The pictures do not change with the icon's state (on or off).
    QPixmap Picture(int side, QIcon::Mode mode, qreal scale);
    QPixmap Draw(int side, QIcon::Mode mode) const;

    struct Drawn {
        QPixmap picture;
        qint64 palette = 0;  // the palette a derived picture was made with
    };

    int m_units;
    QList<QSize> m_designedSizes;
    std::array<IconDrawing, 4> m_drawings;         // by QIcon::Mode; Normal is always set
    std::map<std::pair<int, int>, Drawn> m_drawn;  // by (side, mode)
};

// An icon of `normal`, drawn when first shown.
QIcon DrawnIcon(int units, QList<QSize> designedSizes, IconDrawing normal);

}  // namespace ui
