#pragma once
// The nine 16x16 item images, drawn by the program itself in the order of
// the item-image table, and icons made of an image and a selected image.
// Each icon draws its pictures when first shown, at the screen's scale, so
// they stay sharp on scaled screens and cost nothing until then.

#include <QIcon>
#include <QPixmap>
#include <vector>

enum ItemImage : int {
    IMG_FOLDER = 0,
    IMG_FOLDER_OPEN = 1,
    IMG_PAGE = 2,
    IMG_FEED = 3,
    IMG_HOT = 4,
    IMG_FAV = 5,
    IMG_FEED_DOC = 6,
    IMG_REMOTE = 7,
    IMG_UPDATE = 8,
    IMG_COUNT = 9,
};

inline constexpr int kItemImageSize = 16;

class ItemImages {
public:
    ItemImages();
    // The picture at 16x16 device pixels, drawn on first use.
    const QPixmap& Pixmap(int index) const;
    // The icon shows `image` normally and `selectedImage` while selected;
    // `failed` adds the mark of an item whose last download failed.
    QIcon Icon(int image, int selectedImage, bool failed = false) const;
    // The whole strip, 144x16, for anyone who wants to look at it.
    QPixmap Strip() const;

private:
    // Every image / selected-image pair, plain and failed, made once; the
    // tree's items share them, and with them what each has drawn.
    std::vector<QIcon> m_icons;
    mutable std::vector<QPixmap> m_pixmaps;  // the 16x16 pictures, once asked for
};
