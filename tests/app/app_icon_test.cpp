// The application icon: the window's icon offers every size the desktop is
// given, and each of its pictures is the drawing at that size, also on a
// screen scaled by two (drawn at 2x, not enlarged).

#include <gtest/gtest.h>

#include <QApplication>

#include "app/AppIcon.h"

namespace {

QImage Argb(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); }

TEST(AppIcon, OffersEverySizeAndDrawsEachAtItsScale) {
    const QIcon icon = app::AppIcon();
    QList<QSize> sizes;
    for (int size : app::kAppIconSizes) sizes << QSize(size, size);
    EXPECT_EQ(icon.availableSizes(), sizes);
    for (int size : app::kAppIconSizes) {
        SCOPED_TRACE(size);
        const QImage drawn = Argb(app::AppIconImage(size));
        ASSERT_EQ(drawn.size(), QSize(size, size));
        EXPECT_EQ(Argb(icon.pixmap(QSize(size, size), 1.0).toImage()), drawn);
        EXPECT_EQ(Argb(app::AppIconPixmap(size).toImage()), drawn);
        const QPixmap two = icon.pixmap(QSize(size, size) / 2, 2.0);
        EXPECT_EQ(two.devicePixelRatio(), 2.0);
        EXPECT_EQ(Argb(two.toImage()), drawn);
    }
}

}  // namespace
