// One run of the browser pane as a process of its own, for the tests of what
// the profile keeps from one run to the next: opens the address given, waits
// for the page's title to be `until` (the page's script sets it), prints the
// title and whether its profile is on disk (or first clears cookies and site
// data, as 清除浏览数据 does), and ends as the window does (the pane, then the
// profile, then the application, then out without static destructors).
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "browser/BrowserProfile.h"
#include "browser/CQuorinView.h"
#include "browser/ClearBrowsingData.h"
#include "browser/TreePageScheme.h"
#include "treedoc/Dom.h"
#include "ui/ModalUi.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fputs("usage: profile-run URL TITLE [clear]\n", stderr);
        return 2;
    }
    // "clear": 清除浏览数据 of cookies and site data once the title is there.
    const bool clear = argc == 4 && QByteArray(argv[3]) == "clear";
    if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setOrganizationName(QStringLiteral("Vantiro"));
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    dom::InitializeDomService();
    browser::RegisterTreePageScheme();
    std::optional<QApplication> application(std::in_place, argc, argv);
    const QString until = QString::fromUtf8(argv[2]);
    ui::QtModalUi modalUi;
    auto* view = new browser::CQuorinView(modalUi);
    view->resize(400, 300);
    view->show();
    QObject::connect(view, &QWebEngineView::titleChanged, [until, clear](const QString& title) {
        if (!title.startsWith(until)) return;
        if (clear) browser::ClearBrowsingData(browser::AppProfile(), browser::kCookiesAndSiteData);
        std::printf("profile: %s\n", browser::AppProfileIsPersistent() ? "on disk" : "in memory");
        std::printf("title: %s\n", title.toUtf8().constData());
        QTimer::singleShot(0, [] { QApplication::quit(); });
    });
    // A guard against a page that never answers; the parent test fails then.
    QTimer::singleShot(60000, [] { QApplication::exit(3); });
    view->Navigate2(QString::fromUtf8(argv[1]));
    const int status = QApplication::exec();
    delete view;
    browser::ReleaseAppProfile();
    application.reset();
    std::fflush(stdout);
    std::_Exit(status);
}
