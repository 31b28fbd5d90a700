#pragma once
// The bar across the top of a browser pane that asks the user about what
// the page wants (notifications, location, camera, microphone, the screen,
// the mouse, fullscreen): 允许 / 拒绝, and 记住 to keep the answer for the
// origin. It is no modal dialog: the page goes on while it waits, and
// requests queue up behind the one shown. A remembered answer is given
// without asking.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <optional>

#include "browser/SitePermissions.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace browser {

class PermissionBar : public QFrame {
    Q_OBJECT

public:
    // Placed over the top of `view`, hidden until a request comes.
    PermissionBar(QWebEnginePage* page, QWidget* view);

    void SetPermissions(SitePermissions* permissions);

    QPushButton* AllowButton() const { return m_allow; }
    QPushButton* DenyButton() const { return m_deny; }
    QCheckBox* RememberBox() const { return m_remember; }
    QString Question() const;

signals:
    // A request is waiting on the bar (tests and the frame follow it).
    void asked(const QUrl& origin, browser::SiteFeature feature);
    // The page has been let into fullscreen, or out of it.
    void fullScreenAnswered(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Pending {
        QUrl origin;
        SiteFeature feature;
        QWebEnginePage::Feature engineFeature;
        std::optional<QWebEngineFullScreenRequest> fullScreen;
    };

    void OnFeaturePermissionRequested(const QUrl& origin, QWebEnginePage::Feature feature);
    void OnFeaturePermissionCanceled(const QUrl& origin, QWebEnginePage::Feature feature);
    void OnFullScreenRequested(QWebEngineFullScreenRequest request);
    void Enqueue(Pending pending);
    void Apply(Pending& pending, bool allowed);
    void Answer(bool allowed);
    void ShowFirst();
    void PlaceOverView();

    QWebEnginePage* m_page;
    QWidget* m_view;
    QPointer<SitePermissions> m_permissions;
    QList<Pending> m_pending;
    QLabel* m_question;
    QCheckBox* m_remember;
    QPushButton* m_allow;
    QPushButton* m_deny;
};

}  // namespace browser
