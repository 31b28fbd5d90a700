// Pictures are sharp on a screen scaled by two: the tree's item pictures and
// the toolbar's buttons on screen are, pixel for pixel, the pictures drawn for
// two device pixels per pixel, not a 16- or 18-pixel picture blown up (which
// smears every edge over a band of in-between colours).

#include <QDir>
#include <QImage>
#include <QToolBar>
#include <QToolButton>

#include "ChildRun.h"
#include "FrameFixture.h"
#include "frame/CAddressBar.h"
#include "treeview/CLeftView.h"

namespace {

using namespace frametest;
using testsupport::WaitUntil;

// Whether `picture`'s opaque pixels appear unchanged somewhere in `area` of
// `screen` (both in device pixels).
bool ShownUnchanged(const QImage& screen, const QRect& area, const QImage& picture) {
    // Both pictures go to one 32-bit format first, because the grab and the icon may store their
    // pixels differently and pixel values are compared directly below.
    const QImage s = screen.convertToFormat(QImage::Format_ARGB32);
    const QImage p = picture.convertToFormat(QImage::Format_ARGB32);
    // QRect::bottom() is the last row inside the area, so the + 1 lets the picture touch the lower
    // edge. In an area 48 pixels high, a picture of 32 is tried at offsets 0 to 16. A picture
    // larger than the area is tried nowhere and gives false.
    for (int dy = area.top(); dy + p.height() <= area.bottom() + 1; ++dy) {
        for (int dx = area.left(); dx + p.width() <= area.right() + 1; ++dx) {
            bool same = true;
            for (int y = 0; same && y < p.height(); ++y) {
                for (int x = 0; x < p.width(); ++x) {
                    const QRgb want = p.pixel(x, y);
                    // A pixel that is not fully opaque is blended with whatever lies behind it, so
                    // its colour on screen cannot be foretold and it is left out of the
                    // comparison.
                    if (qAlpha(want) != 255) continue;
                    // Only the colour is compared; the mask drops the alpha byte.
                    if ((s.pixel(dx + x, dy + y) & 0xFFFFFF) != (want & 0xFFFFFF)) {
                        same = false;
                        break;
                    }
                }
            }
            if (same) return true;
        }
    }
    return false;
}

// The picture an icon gives for `logical` pixels at ratio 2 must be drawn for
// it: twice the size in device pixels, and not the small one enlarged.
void ExpectDrawnForTwo(const QIcon& icon, int logical, QIcon::Mode mode = QIcon::Normal) {
    const QPixmap two = icon.pixmap(QSize(logical, logical), 2.0, mode);
    // The size in logical pixels is the pixel size divided by the ratio: 32 device pixels at ratio
    // 2 must still count as 16, or the picture would be laid out too large.
    EXPECT_EQ(two.deviceIndependentSize().toSize(), QSize(logical, logical));
    // QIcon does not enlarge a pixmap beyond what it holds, so an icon with the small picture
    // alone falls short of this size. The assertion leaves this helper only; the calling test goes
    // on with its next check.
    ASSERT_EQ(two.size(), QSize(2 * logical, 2 * logical)) << "no picture drawn for scale 2";
    // This is what a blown-up picture would look like: the one for ratio 1, smoothly stretched to
    // the same number of device pixels.
    const QImage enlarged =
        icon.pixmap(QSize(logical, logical), 1.0, mode)
            .toImage()
            .scaled(2 * logical, 2 * logical, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_NE(two.toImage().convertToFormat(QImage::Format_ARGB32),
              enlarged.convertToFormat(QImage::Format_ARGB32));
}

TEST(ScaleTwo, PicturesOnAScreenScaledByTwoAreSharp) {
    // Qt reads QT_SCALE_FACTOR when the application object is made, so a test program already
    // running cannot take it up; the checks run in a child that starts with it set.
    RunChildTest(QStringLiteral("ScaleTwoChild.*"),
                 {{QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2")}});
}

class ScaleTwoChild : public FrameTest {};

TEST_F(ScaleTwoChild, OnScreen) {
    // In an ordinary run of the whole program the scale factor is not set, so the test steps aside
    // and leaves the work to the child.
    if (!RunningAsChild()) GTEST_SKIP() << "run by ScaleTwo.PicturesOnAScreenScaledByTwoAreSharp";
    // The document gives six items: a folder with two children, and three more at the top level
    // that name different pictures. The count checked after the loop rests on this.
    dir.Write("index.xml",
              "<?xml version=\"1.0\"?><Tree>"
              "<TreeNode Title=\"目录\"><TreeNode Title=\"页\" Href=\"http://127.0.0.1:9/\"/>"
              "<TreeNode Title=\"订阅\" Rss=\"http://127.0.0.1:9/r\"/></TreeNode>"
              "<TreeNode Title=\"常用\" NodeSrc=\"/fav/hot.xml\" Img=\"hot\"/>"
              "<TreeNode Title=\"收藏\" NodeSrc=\"/fav/f.xml\" Img=\"fav\"/>"
              "<TreeNode Title=\"远程\" NodeSrc=\"http://127.0.0.1:9/t.xml\" Img=\"url\"/></Tree>");
    const QString oldCwd = QDir::currentPath();
    // The current directory is the test's own folder only while the frame is made, and goes back
    // at once so that later code is not affected.
    QDir::setCurrent(Q(dir.Path()));
    MakeFrame();
    QDir::setCurrent(oldCwd);
    ASSERT_EQ(mainFrame->devicePixelRatio(), 2.0) << "the screen is not scaled";
    CLeftView* tree = mainFrame->LeftView();
    tree->LoadTreeDocument(dir.File("index.xml"), nullptr);
    // The two children have a place on screen only when their folder is open; the loop below skips
    // items under a closed parent.
    tree->topLevelItem(0)->setExpanded(true);
    // A selected item may have its icon tinted by the style, which would change its pixels, so
    // nothing is left selected or current before the grab.
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    QApplication::processEvents();

    // One grab serves all the checks below, and it is taken after the pending events have run, so
    // layout and expansion are in it. Its size is in device pixels, twice the widget's.
    const QImage screen = mainFrame->grab().toImage();
    ASSERT_EQ(screen.size(), mainFrame->size() * 2);
    // Turns a rectangle in a widget's own logical pixels into one in the grab: first moved to the
    // frame's coordinates, then doubled. A 16 by 16 rectangle at (10, 20) in the frame becomes 32
    // by 32 at (20, 40).
    auto onScreen = [&](QWidget* widget, const QRect& logical) {
        const QRect r(widget->mapTo(mainFrame.get(), logical.topLeft()), logical.size());
        return QRect(r.topLeft() * 2, r.size() * 2);
    };

    int items = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        CTreeItem* item = CLeftView::AsTreeItem(*it);
        // Looking at the direct parent is enough here because the document is only two levels
        // deep.
        if (!item || (item->parent() && !item->parent()->isExpanded())) continue;
        SCOPED_TRACE(item->text(0).toStdString());
        ExpectDrawnForTwo(item->icon(0), 16);
        QRect iconRect;
        tree->LabelRect(item, &iconRect);
        // The margin of 4 allows for the style placing the picture slightly off. A 16-pixel
        // rectangle grows to 24, or 48 device pixels, which leaves 17 positions to try in each
        // direction.
        const QRect area = onScreen(tree->viewport(), iconRect.adjusted(-4, -4, 4, 4));
        EXPECT_TRUE(
            ShownUnchanged(screen, area, item->icon(0).pixmap(QSize(16, 16), 2.0).toImage()))
            << "the item's picture on screen is not the one drawn for scale 2";
        ++items;
    }
    // Without this count the test would pass even if the loop had met no item at all.
    EXPECT_GE(items, 6);

    QList<QToolButton*> buttons;
    for (QAction* action : mainFrame->MainToolBar()->actions()) {
        // The cast gives null for an action whose widget is not a tool button; the null stays in
        // the list and stops the test at the assertion in the next loop.
        buttons << qobject_cast<QToolButton*>(mainFrame->MainToolBar()->widgetForAction(action));
    }
    buttons << mainFrame->AddressBar()->GoButton();
    for (QToolButton* button : buttons) {
        ASSERT_NE(button, nullptr);
        SCOPED_TRACE(button->defaultAction()->objectName().toStdString());
        // Every button's icon is checked in its normal mode, disabled buttons included; only the
        // search on screen is left out for those.
        ExpectDrawnForTwo(button->icon(), 18);
        const QIcon::Mode mode = button->isEnabled() ? QIcon::Normal : QIcon::Disabled;
        if (mode == QIcon::Disabled) continue;  // drawn greyed by the style
        // The whole button is searched, since where the picture sits inside it is up to the style.
        EXPECT_TRUE(ShownUnchanged(screen, onScreen(button, button->rect()),
                                   button->icon().pixmap(QSize(18, 18), 2.0, mode).toImage()))
            << "the button's picture on screen is not the one drawn for scale 2";
    }
}

}  // namespace
