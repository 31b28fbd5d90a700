// The toolbar's pictures: each icon gives its picture at the scale asked,
// the Go icon its lighter picture under the mouse, and a disabled button
// shows the style's greyed picture rather than the enabled one.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QStyleOption>
#include <QToolBar>
#include <QToolButton>
#include <vector>

#include "frame/ToolbarImages.h"

namespace {

using frame::kToolbarImageSize;

// In logical pixels; multiplied by a scale it gives the pixel size a picture must have.
constexpr QSize kSide(kToolbarImageSize, kToolbarImageSize);

// QImage's equality takes the format into account, so images from different sources are brought to
// one format before they are compared.
QImage Argb(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

// The main toolbar's icons come first, at their own indexes, and the Go icon last; the test below
// relies on that order to pick the picture to compare with.
std::vector<QIcon> AllIcons() {
    std::vector<QIcon> icons;
    for (int i = 0; i < frame::kMainToolbarImageCount; ++i)
        icons.push_back(frame::MainToolbarIcon(i));
    icons.push_back(frame::GoIcon());
    return icons;
}

// Whether the opaque pixels of `picture` appear unchanged somewhere in `screen`.
bool Shown(const QImage& screen, const QImage& picture) {
    // Each position where the picture fits entirely is tried. A picture larger than the screen
    // image gets no position and counts as not shown.
    for (int dy = 0; dy + picture.height() <= screen.height(); ++dy) {
        for (int dx = 0; dx + picture.width() <= screen.width(); ++dx) {
            bool same = true;
            for (int y = 0; same && y < picture.height(); ++y) {
                for (int x = 0; same && x < picture.width(); ++x) {
                    const QRgb want = picture.pixel(x, y);
                    // A pixel that is not fully opaque passes unchecked, as it mixes with the
                    // button's background. The flag is also in both loop conditions, so the first
                    // difference ends this position.
                    same = qAlpha(want) != 255 ||
                           (screen.pixel(dx + x, dy + y) & 0xFFFFFF) == (want & 0xFFFFFF);
                }
            }
            if (same) return true;
        }
    }
    return false;
}

TEST(ToolbarImages, IconsGiveTheirPicturesAtEachScaleAndMode) {
    const std::vector<QIcon> icons = AllIcons();
    for (size_t i = 0; i < icons.size(); ++i) {
        SCOPED_TRACE(i);
        // An index below the count belongs to a main toolbar picture; the one index left over is
        // the Go icon, whose plain picture is GoImage(false).
        const QPixmap image = i < frame::kMainToolbarImageCount
                                  ? frame::MainToolbarImage(static_cast<int>(i))
                                  : frame::GoImage(false);
        EXPECT_EQ(Argb(icons[i].pixmap(kSide, 1.0)), Argb(image));
        for (qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(scale);
            const QPixmap normal = icons[i].pixmap(kSide, scale);
            // The size is checked before the pixels, and as an assertion: the comparisons below
            // mean nothing for a picture of the wrong size.
            ASSERT_EQ(normal.size(), kSide * scale);
            const QPixmap disabled = icons[i].pixmap(kSide, scale, QIcon::Disabled);
            ASSERT_EQ(disabled.size(), kSide * scale);
            // The expected grey is made here by the running style from the normal picture, with
            // the application's palette, so the test does not depend on which style is in use.
            QStyleOption option;
            option.palette = QGuiApplication::palette();
            EXPECT_EQ(Argb(disabled), Argb(QApplication::style()->generatedIconPixmap(
                                          QIcon::Disabled, normal, &option)));
            // A style that returned the picture unchanged would satisfy the equality above, so the
            // two modes must also differ.
            EXPECT_NE(Argb(disabled), Argb(normal));
        }
    }
    const QIcon go = frame::GoIcon();
    // Active is the mode Qt asks for while the mouse is over a button.
    EXPECT_EQ(Argb(go.pixmap(kSide, 1.0, QIcon::Active)), Argb(frame::GoImage(true)));
    // At ratio 2 the test asks only that the lighter picture differs from the normal one.
    EXPECT_NE(Argb(go.pixmap(kSide, 2.0, QIcon::Active)), Argb(go.pixmap(kSide, 2.0)));
}

TEST(ToolbarImages, ADisabledButtonLooksDisabled) {
    QToolBar bar;
    bar.setIconSize(kSide);
    // The bar does not own actions added to it. Declared after the bar, they are destroyed before
    // it, and a QAction takes itself out of its widgets as it goes.
    QAction enabled(frame::MainToolbarIcon(1), QStringLiteral("back"));
    QAction disabled(frame::MainToolbarIcon(2), QStringLiteral("forward"));
    disabled.setEnabled(false);
    bar.addAction(&enabled);
    bar.addAction(&disabled);
    bar.show();
    QApplication::processEvents();

    // The button is grabbed as drawn and searched for its action's icon in the given mode. The
    // icon is taken at ratio 1, so the screen must have ratio 1 too.
    const auto shownOn = [](QAction& action, QWidget* button, QIcon::Mode mode) {
        return Shown(button->grab().toImage().convertToFormat(QImage::Format_ARGB32),
                     Argb(action.icon().pixmap(kSide, 1.0, mode)));
    };
    QWidget* enabledButton = bar.widgetForAction(&enabled);
    QWidget* disabledButton = bar.widgetForAction(&disabled);
    ASSERT_TRUE(enabledButton && disabledButton);
    EXPECT_TRUE(shownOn(enabled, enabledButton, QIcon::Normal));
    EXPECT_TRUE(shownOn(disabled, disabledButton, QIcon::Disabled));
    // Finding the grey picture is not enough: the enabled one must also be absent from the same
    // button.
    EXPECT_FALSE(shownOn(disabled, disabledButton, QIcon::Normal));
}

}  // namespace
