// A drawn icon draws each picture when first asked for, at the device size
// asked, for the mode asked, and keeps it: a thin line is one device pixel
// at scale 1 and two at scale 2 (drawn at that scale, not enlarged), a
// disabled picture is the style's greyed one, and a second request draws
// nothing new.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <ostream>
#include <string>

#include "ui/DrawnIconEngine.h"

namespace {

constexpr int kUnits = 12;

// A black bar one unit high across the square, unit rows 4 to 5.
void ThinLine(QPainter& p) { p.fillRect(QRectF(0, 4, kUnits, 1), Qt::black); }
// A red bar two units high lower down: the selected picture.
void LowBar(QPainter& p) { p.fillRect(QRectF(0, 8, kUnits, 2), Qt::red); }

QImage Argb(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The picture painted straight onto an image of `side` device pixels.
QImage PaintedDirectly(void (*drawing)(QPainter&), int side) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.scale(side / qreal(kUnits), side / qreal(kUnits));
    drawing(p);
    return image;
}

// How many device rows down the middle column are opaque.
int OpaqueRows(const QImage& image) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y) rows += qAlpha(image.pixel(image.width() / 2, y)) > 0;
    return rows;
}

QPixmap StyleDisabled(const QPixmap& normal) {
    QStyleOption option;
    option.palette = QGuiApplication::palette();
    return QApplication::style()->generatedIconPixmap(QIcon::Disabled, normal, &option);
}

QIcon LineIcon() {
    auto* engine = new ui::DrawnIconEngine(kUnits, {QSize(kUnits, kUnits)}, ThinLine);
    engine->SetDrawing(QIcon::Selected, LowBar);
    return QIcon(engine);
}

struct PictureCase {
    const char* name;
    QIcon::Mode mode;
    qreal scale;
    void (*drawn)(QPainter&);  // the drawing the picture comes from
    int rows;                  // opaque device rows of that drawing at that scale
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

class DrawnPicture : public ::testing::TestWithParam<PictureCase> {};

TEST_P(DrawnPicture, IsDrawnAtTheDeviceSizeAskedForItsMode) {
    const PictureCase& c = GetParam();
    const QIcon icon = LineIcon();
    const QPixmap picture = icon.pixmap(QSize(kUnits, kUnits), c.scale, c.mode);
    const int side = qRound(kUnits * c.scale);
    ASSERT_EQ(picture.size(), QSize(side, side));
    EXPECT_EQ(picture.devicePixelRatio(), c.scale);
    EXPECT_EQ(OpaqueRows(Argb(picture)), c.rows);
    const QImage direct = PaintedDirectly(c.drawn, side);
    if (c.mode == QIcon::Disabled) {
        const QPixmap normal = QPixmap::fromImage(direct);
        EXPECT_EQ(Argb(picture), Argb(StyleDisabled(normal))) << "not greyed as the style does";
        EXPECT_NE(Argb(picture), direct) << "a disabled picture that looks enabled";
    } else {
        EXPECT_EQ(Argb(picture), direct);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, DrawnPicture,
    ::testing::Values(PictureCase{"NormalAtOne", QIcon::Normal, 1.0, ThinLine, 1},
                      PictureCase{"NormalAtTwo", QIcon::Normal, 2.0, ThinLine, 2},
                      PictureCase{"NormalAtThree", QIcon::Normal, 3.0, ThinLine, 3},
                      PictureCase{"NormalAtOneAndAHalf", QIcon::Normal, 1.5, ThinLine, 2},
                      PictureCase{"ActiveIsNormalWithoutItsOwn", QIcon::Active, 2.0, ThinLine, 2},
                      PictureCase{"SelectedHasItsOwnAtOne", QIcon::Selected, 1.0, LowBar, 2},
                      PictureCase{"SelectedHasItsOwnAtTwo", QIcon::Selected, 2.0, LowBar, 4},
                      PictureCase{"DisabledAtOne", QIcon::Disabled, 1.0, ThinLine, 1},
                      PictureCase{"DisabledAtTwo", QIcon::Disabled, 2.0, ThinLine, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawnIcon, DrawsNothingUntilAskedAndEachPictureOnce) {
    int drawn = 0;
    const QIcon icon = ui::DrawnIcon(kUnits, {QSize(kUnits, kUnits)}, [&drawn](QPainter& p) {
        ++drawn;
        ThinLine(p);
    });
    EXPECT_EQ(drawn, 0) << "drawn when made";
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(kUnits, kUnits)});

    const QPixmap one = icon.pixmap(QSize(kUnits, kUnits), 1.0);
    EXPECT_EQ(icon.pixmap(QSize(kUnits, kUnits), 1.0).cacheKey(), one.cacheKey());
    EXPECT_EQ(drawn, 1);
    const QPixmap two = icon.pixmap(QSize(kUnits, kUnits), 2.0);
    EXPECT_EQ(icon.pixmap(QSize(kUnits, kUnits), 2.0).cacheKey(), two.cacheKey());
    EXPECT_EQ(drawn, 2);
    // The disabled picture is derived from the normal one already drawn.
    const QPixmap disabled = icon.pixmap(QSize(kUnits, kUnits), 2.0, QIcon::Disabled);
    EXPECT_EQ(icon.pixmap(QSize(kUnits, kUnits), 2.0, QIcon::Disabled).cacheKey(),
              disabled.cacheKey());
    EXPECT_EQ(drawn, 2);

    // Copies share what was drawn; a detached copy keeps it too.
    QIcon copy = icon;
    EXPECT_EQ(copy.pixmap(QSize(kUnits, kUnits), 2.0).cacheKey(), two.cacheKey());
    copy.detach();
    EXPECT_EQ(Argb(copy.pixmap(QSize(kUnits, kUnits), 2.0)), Argb(two));
    EXPECT_EQ(drawn, 2);
}

TEST(DrawnIcon, ADisabledPictureFollowsThePalette) {
    const QIcon icon = ui::DrawnIcon(kUnits, {QSize(kUnits, kUnits)}, LowBar);
    const QSize side(kUnits, kUnits);
    const QPixmap normal = icon.pixmap(side, 1.0);
    const QPalette light = QGuiApplication::palette();
    const QImage onLight = Argb(icon.pixmap(side, 1.0, QIcon::Disabled));

    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x28));
    QApplication::setPalette(dark);
    const QImage onDark = Argb(icon.pixmap(side, 1.0, QIcon::Disabled));
    const QImage styleOnDark = Argb(StyleDisabled(normal));
    QApplication::setPalette(light);

    EXPECT_NE(onDark, onLight) << "still greyed for the old palette";
    EXPECT_EQ(onDark, styleOnDark);
    EXPECT_EQ(Argb(icon.pixmap(side, 1.0, QIcon::Disabled)), onLight);
}

TEST(DrawnIcon, PaintsThePictureForThePaintersScale) {
    const QIcon icon = LineIcon();
    // A cell taller than wide: the picture is a square in its middle.
    const QRect cell(2, 2, kUnits, kUnits + 8);
    const QRect square(2, 6, kUnits, kUnits);
    for (qreal scale : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(scale);
        auto canvas = [scale] {
            QImage image(QSize(24, 28) * scale, QImage::Format_ARGB32);
            image.setDevicePixelRatio(scale);
            image.fill(Qt::white);
            return image;
        };
        QImage painted = canvas();
        {
            QPainter p(&painted);
            icon.paint(&p, cell, Qt::AlignCenter, QIcon::Selected);
        }
        QImage expected = canvas();
        {
            QPainter p(&expected);
            p.drawImage(square, PaintedDirectly(LowBar, qRound(kUnits * scale)));
        }
        EXPECT_EQ(painted, expected);
    }
}

}  // namespace
