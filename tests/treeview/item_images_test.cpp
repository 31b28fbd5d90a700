// The tree's item pictures: each icon shows its image normally and its
// selected image while selected, drawn at the scale asked for; a failed
// item's picture carries a mark the plain one lacks; the 16-pixel pictures
// and the strip are the icons' own pictures at scale 1.

#include <gtest/gtest.h>

#include <QApplication>
#include <QPainter>
#include <QSet>

#include "treeview/ItemImages.h"

namespace {

// Draws the icons that ItemImages hands out and compares the results pixel by pixel. At() renders
// an icon for a scale and mode, Argb() brings pixmaps into one comparable format, and Colours()
// reduces a picture to the colours in it. The tests loop up to IMG_COUNT, so an image added to
// that range is covered too. The size here is logical: at scale 2 a picture has twice as many
// device pixels on each side.
constexpr QSize kSide(kItemImageSize, kItemImageSize);

// QImage equality also compares the pixel format, so both sides must be converted before they are
// compared.
QImage Argb(const QPixmap& pixmap) {
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage At(const QIcon& icon, qreal scale, QIcon::Mode mode = QIcon::Normal) {
    return Argb(icon.pixmap(kSide, scale, mode));
}

// The values include alpha, so the half-transparent pixels of a smoothed edge count as colours of
// their own.
QSet<QRgb> Colours(const QImage& image) {
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) colours.insert(image.pixel(x, y));
    }
    return colours;
}

TEST(ItemImages, EachIconShowsItsImagesAtTheScaleAsked) {
    const ItemImages images;
    for (int image = 0; image < IMG_COUNT; ++image) {
        // Pairs each image with itself and with the open folder, so the selected picture is tested
        // both when it equals the normal one and when it differs.
        for (int selected : {image, int(IMG_FOLDER_OPEN)}) {
            SCOPED_TRACE(testing::Message() << "image " << image << ", selected " << selected);
            const QIcon icon = images.Icon(image, selected);
            for (qreal scale : {1.0, 2.0}) {
                SCOPED_TRACE(scale);
                const QPixmap normal = icon.pixmap(kSide, scale);
                ASSERT_EQ(normal.size(), kSide * scale);
                EXPECT_EQ(normal.devicePixelRatio(), scale);
                // The expected picture comes from an icon whose normal image is the selected one,
                // drawn at the same scale.
                EXPECT_EQ(At(icon, scale, QIcon::Selected),
                          At(images.Icon(selected, selected), scale))
                    << "the selected picture is not the selected image";
                EXPECT_NE(At(icon, scale, QIcon::Disabled), Argb(normal)) << "not greyed";
            }
            const QImage enlarged =
                At(icon, 1.0).scaled(kSide * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            EXPECT_NE(At(icon, 2.0), enlarged) << "scale 2 is the small picture blown up";
        }
    }
    // Folders are drawn with hard edges: drawn at scale 2 they have no
    // colour the picture at scale 1 lacks, where an enlarged one smears.
    for (int folder : {int(IMG_FOLDER), int(IMG_FOLDER_OPEN)}) {
        SCOPED_TRACE(folder);
        const QIcon icon = images.Icon(folder, folder);
        // The check goes one way: the large picture may lack a colour of the small one but must
        // not bring in a new one.
        EXPECT_TRUE(Colours(At(icon, 1.0)).contains(Colours(At(icon, 2.0))));
    }
}

TEST(ItemImages, FailedItemsCarryAMarkAtEveryScale) {
    const ItemImages images;
    for (int image = 0; image < IMG_COUNT; ++image) {
        SCOPED_TRACE(image);
        const QIcon plain = images.Icon(image, IMG_FOLDER_OPEN);
        const QIcon failed = images.Icon(image, IMG_FOLDER_OPEN, true);
        for (qreal scale : {1.0, 2.0}) {
            SCOPED_TRACE(scale);
            // The mark is drawn within the picture and must not make it larger.
            EXPECT_EQ(failed.pixmap(kSide, scale).size(), kSide * scale);
            EXPECT_NE(At(failed, scale), At(plain, scale));
            // Selecting an item switches to another image, so the mark has to be on that one too.
            EXPECT_NE(At(failed, scale, QIcon::Selected), At(plain, scale, QIcon::Selected));
        }
    }
}

TEST(ItemImages, IconsAreSharedSoEachPictureIsDrawnOnce) {
    const ItemImages images;
    for (bool failed : {false, true}) {
        // Equal cache keys mean the same pixmap data. Two separate Icon() calls must therefore
        // lead to one drawing, for plain and for failed icons alike.
        const qint64 first =
            images.Icon(IMG_FEED, IMG_FOLDER_OPEN, failed).pixmap(kSide, 2.0).cacheKey();
        EXPECT_EQ(images.Icon(IMG_FEED, IMG_FOLDER_OPEN, failed).pixmap(kSide, 2.0).cacheKey(),
                  first);
    }
    // Valid indexes run from 0 to IMG_COUNT - 1; a bad index in either position gives a null icon.
    EXPECT_TRUE(images.Icon(IMG_COUNT, IMG_FOLDER).isNull());
    EXPECT_TRUE(images.Icon(IMG_FOLDER, -1).isNull());
}

TEST(ItemImages, PixmapsAndStripAreThePicturesAtScaleOne) {
    const ItemImages images;
    const QPixmap strip = images.Strip();
    ASSERT_EQ(strip.size(), QSize(kItemImageSize * IMG_COUNT, kItemImageSize));
    for (int image = 0; image < IMG_COUNT; ++image) {
        SCOPED_TRACE(image);
        const QPixmap& pixmap = images.Pixmap(image);
        ASSERT_EQ(pixmap.size(), kSide);
        EXPECT_EQ(pixmap.devicePixelRatio(), 1.0);
        EXPECT_EQ(Argb(pixmap), At(images.Icon(image, image), 1.0));

        QPixmap onWhite(kSide);
        // The strip has a white background while the single pictures may be transparent, so the
        // picture is laid on white before the comparison.
        onWhite.fill(Qt::white);
        // The temporary painter ends with this statement, so the drawing is complete when onWhite
        // is read.
        QPainter(&onWhite).drawPixmap(0, 0, pixmap);
        // Pictures stand side by side in index order: with 16-pixel pictures, image 2 covers x
        // from 32 to 47.
        EXPECT_EQ(Argb(strip).copy(kItemImageSize * image, 0, kItemImageSize, kItemImageSize),
                  Argb(onWhite));
    }
}

}  // namespace
