// What the window's own pictures cost on the UI thread, each figure the
// median of several rounds with fresh icons:
//   (a) making them: the tree's item images, the eight toolbar icons (seven
//       buttons and Go) and the application icon, as the window's start does;
//   (b) then drawing what a window at scale 1 shows first: every toolbar
//       picture at 18 px and every item picture at 16 px;
//   (c) the same at scale 2;
//   (d) the application icon in all its sizes, which an X11 window manager
//       is handed for the window.
//
// Usage: bench_window_pictures [--rounds 51]

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppIcon.h"
#include "frame/ToolbarImages.h"
#include "treeview/ItemImages.h"

namespace {

struct Pictures {
    ItemImages items;
    std::vector<QIcon> toolbar;
    QIcon app;
};

Pictures Make() {
    Pictures made;
    for (int i = 0; i < frame::kMainToolbarImageCount; ++i) {
        made.toolbar.push_back(frame::MainToolbarIcon(i));
    }
    made.toolbar.push_back(frame::GoIcon());
    made.app = app::AppIcon();
    return made;
}

qint64 ShowFirst(const Pictures& made, qreal scale) {
    qint64 pixels = 0;
    for (const QIcon& icon : made.toolbar) {
        const QSize side(frame::kToolbarImageSize, frame::kToolbarImageSize);
        pixels += icon.pixmap(side, scale).width();
    }
    for (int i = 0; i < IMG_COUNT; ++i) {
        pixels +=
            made.items.Icon(i, i).pixmap(QSize(kItemImageSize, kItemImageSize), scale).width();
    }
    return pixels;
}

qint64 WindowIconSizes(const Pictures& made) {
    qint64 pixels = 0;
    for (const QSize& size : made.app.availableSizes())
        pixels += made.app.pixmap(size, 1.0).width();
    return pixels;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 51;
    if (argc == 3 && std::string(argv[1]) == "--rounds") rounds = std::max(1, std::atoi(argv[2]));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    std::vector<double> make, first1, first2, windowIcon;
    qint64 sink = 0;
    for (int r = 0; r < rounds; ++r) {
        QElapsedTimer clock;
        clock.start();
        const Pictures made = Make();
        make.push_back(clock.nsecsElapsed() / 1e3);
        clock.restart();
        sink += ShowFirst(made, 1.0);
        first1.push_back(clock.nsecsElapsed() / 1e3);
        clock.restart();
        sink += ShowFirst(made, 2.0);
        first2.push_back(clock.nsecsElapsed() / 1e3);
        clock.restart();
        sink += WindowIconSizes(made);
        windowIcon.push_back(clock.nsecsElapsed() / 1e3);
    }
    std::printf("rounds: %d (medians, microseconds)\n", rounds);
    std::printf("(a) making the item images, the toolbar icons and the app icon: %8.1f\n",
                Median(make));
    std::printf("(b) then the pictures a window at scale 1 shows first:           %8.1f\n",
                Median(first1));
    std::printf("(c) the same at scale 2:                                         %8.1f\n",
                Median(first2));
    std::printf("(d) the app icon in all %zu sizes (an X11 window's icon):          %8.1f\n",
                std::size(app::kAppIconSizes), Median(windowIcon));
    return sink > 0 ? 0 : 1;
}
