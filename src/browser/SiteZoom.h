#pragma once
// Zoom per site: the text size chosen on a page is remembered for its host
// (settings group [Zoom], the host's key holding the percentage) and given
// back whenever a page of that host is shown, in this window or the next.
// One per view.

#include <QObject>
#include <QString>

class QSettings;
class QUrl;

namespace browser {

class CQuorinView;

class SiteZoom : public QObject {
    Q_OBJECT

public:
    // Lives as long as `view` (its child); `settings` must outlive it.
    SiteZoom(QSettings& settings, CQuorinView* view);

    // The percentage remembered for `url`'s host; 100 when none.
    int RememberedPercent(const QUrl& url) const;
    // The view's zoom now, in percent.
    int ShownPercent() const;

signals:
    // The zoom shown changed (a choice, or a page of another host).
    void zoomShown(int percent);

private:
    void OnZoomChosen(qreal factor);
    void Apply();

    QSettings& m_settings;
    CQuorinView* m_view;
};

}  // namespace browser
