#include "browser/SiteZoom.h"

#include <QSettings>
#include <QUrl>
#include <cmath>

#include "browser/CQuorinView.h"

namespace browser {

namespace {

const char* const kZoomGroup = "Zoom";
// The engine takes 25 % to 500 %; anything else in the file is not ours.
constexpr int kMinPercent = 25;
constexpr int kMaxPercent = 500;

// A host as a settings key: QSettings treats "/" and "\" as group
// separators, which no host holds; the case of a host carries no meaning.
QString HostKey(const QUrl& url) { return url.host().toLower(); }

}  // namespace

SiteZoom::SiteZoom(QSettings& settings, CQuorinView* view)
    : QObject(view), m_settings(settings), m_view(view) {
    connect(view, &CQuorinView::zoomChosen, this, &SiteZoom::OnZoomChosen);
    // The engine keeps one zoom for the page whatever it shows; each host
    // gets its own back as soon as its page is on its way, and again when it
    // has loaded (a new document starts at the page's zoom).
    connect(view, &QWebEngineView::urlChanged, this, &SiteZoom::Apply);
    connect(view, &QWebEngineView::loadFinished, this, &SiteZoom::Apply);
}

int SiteZoom::RememberedPercent(const QUrl& url) const {
    const QString host = HostKey(url);
    if (host.isEmpty()) return 100;
    bool ok = false;
    const int percent =
        m_settings.value(QStringLiteral("%1/%2").arg(QString::fromLatin1(kZoomGroup), host))
            .toInt(&ok);
    if (!ok || percent < kMinPercent || percent > kMaxPercent) return 100;
    return percent;
}

int SiteZoom::ShownPercent() const {
    return static_cast<int>(std::lround(m_view->zoomFactor() * 100));
}

void SiteZoom::Apply() {
    const QUrl shown = m_view->ShownUrl();
    const int percent = RememberedPercent(shown);
    if (ShownPercent() != percent) m_view->setZoomFactor(percent / 100.0);
    emit zoomShown(percent);
}

void SiteZoom::OnZoomChosen(qreal factor) {
    const int percent = static_cast<int>(std::lround(factor * 100));
    const QString host = HostKey(m_view->ShownUrl());
    if (!host.isEmpty()) {
        const QString key = QStringLiteral("%1/%2").arg(QString::fromLatin1(kZoomGroup), host);
        if (percent == 100) {
            m_settings.remove(key);
        } else {
            m_settings.setValue(key, percent);
        }
        m_settings.sync();
    }
    emit zoomShown(percent);
}

}  // namespace browser
