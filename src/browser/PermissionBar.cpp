/*
 * Turns the engine's feature and fullscreen requests into Pending entries and settles them one at
 * a time. Enqueue answers at once from SitePermissions if it can, else appends to m_pending, whose
 * first entry is the one the bar shows. A button click goes through Answer, which takes that entry
 * off, stores the answer if asked to, settles it with Apply and lets ShowFirst bring up the next
 * or hide the bar. A cancelled request or a new load changes the queue as well, so both also end
 * in ShowFirst.
 */
#include "browser/PermissionBar.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace browser {

namespace {

std::optional<SiteFeature> SiteFeatureOf(QWebEnginePage::Feature feature) {
    switch (feature) {
        case QWebEnginePage::Notifications:
            return SiteFeature::Notifications;
        case QWebEnginePage::Geolocation:
            return SiteFeature::Location;
        case QWebEnginePage::MediaAudioCapture:
            return SiteFeature::Microphone;
        case QWebEnginePage::MediaVideoCapture:
            return SiteFeature::Camera;
        case QWebEnginePage::MediaAudioVideoCapture:
            return SiteFeature::CameraAndMicrophone;
        case QWebEnginePage::DesktopVideoCapture:
            return SiteFeature::ScreenSharing;
        case QWebEnginePage::DesktopAudioVideoCapture:
            return SiteFeature::ScreenAndAudioSharing;
        case QWebEnginePage::MouseLock:
            return SiteFeature::MouseLock;
    }
    // Reached for a value without a case above; the request handler refuses such a feature instead
    // of asking about it.
    return std::nullopt;
}

}  // namespace

PermissionBar::PermissionBar(QWebEnginePage* page, QWidget* view)
    : QFrame(view), m_page(page), m_view(view) {
    setObjectName(QStringLiteral("permissionBar"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    m_question = new QLabel(this);
    // The question contains text from the page's origin, which must not be read as rich text.
    m_question->setTextFormat(Qt::PlainText);
    layout->addWidget(m_question, 1);
    m_remember = new QCheckBox(QStringLiteral("记住"), this);
    layout->addWidget(m_remember);
    m_allow = new QPushButton(QStringLiteral("允许"), this);
    m_deny = new QPushButton(QStringLiteral("拒绝"), this);
    layout->addWidget(m_allow);
    layout->addWidget(m_deny);
    connect(m_allow, &QPushButton::clicked, this, [this] { Answer(true); });
    connect(m_deny, &QPushButton::clicked, this, [this] { Answer(false); });
    hide();

    connect(page, &QWebEnginePage::featurePermissionRequested, this,
            &PermissionBar::OnFeaturePermissionRequested);
    connect(page, &QWebEnginePage::featurePermissionRequestCanceled, this,
            &PermissionBar::OnFeaturePermissionCanceled);
    connect(page, &QWebEnginePage::fullScreenRequested, this,
            &PermissionBar::OnFullScreenRequested);
    // A question belongs to the page that asked it.
    connect(page, &QWebEnginePage::loadStarted, this, [this] {
        // Each waiting request is refused before the list is emptied, so none is dropped without
        // an answer.
        for (Pending& p : m_pending) Apply(p, false);
        m_pending.clear();
        ShowFirst();
    });
    // The bar is placed by hand, so it has to watch the view's resizes to keep its width.
    view->installEventFilter(this);
}

// With null, no answer is looked up or stored, and ShowFirst disables the 记住 box.
void PermissionBar::SetPermissions(SitePermissions* permissions) { m_permissions = permissions; }

// isVisible() is also false while a parent is hidden, so the text is empty then even with a
// request queued.
QString PermissionBar::Question() const { return isVisible() ? m_question->text() : QString(); }

void PermissionBar::OnFeaturePermissionRequested(const QUrl& origin,
                                                 QWebEnginePage::Feature feature) {
    const std::optional<SiteFeature> kind = SiteFeatureOf(feature);
    if (!kind) {
        m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
        return;
    }
    Enqueue({origin, *kind, feature, std::nullopt});
}

void PermissionBar::OnFeaturePermissionCanceled(const QUrl& origin,
                                                QWebEnginePage::Feature feature) {
    const std::optional<SiteFeature> kind = SiteFeatureOf(feature);
    // Removes matching entries wherever they stand in the queue. Fullscreen entries are passed
    // over, since they are settled through their own request object and not as an engine feature.
    m_pending.removeIf([&](const Pending& p) {
        return !p.fullScreen && p.origin == origin && kind && p.feature == *kind;
    });
    ShowFirst();
}

void PermissionBar::OnFullScreenRequested(QWebEngineFullScreenRequest request) {
    // Leaving is never asked about.
    if (!request.toggleOn()) {
        request.accept();
        emit fullScreenAnswered(false);
        return;
    }
    const QUrl origin = request.origin();
    // Answered through the request, not as an engine feature: that field is
    // not read.
    Enqueue({origin, SiteFeature::FullScreen, QWebEnginePage::Notifications, request});
}

void PermissionBar::Enqueue(Pending pending) {
    if (m_permissions) {
        if (const std::optional<bool> known =
                m_permissions->Remembered(pending.origin, pending.feature)) {
            Apply(pending, *known);
            return;
        }
    }
    m_pending.append(std::move(pending));
    ShowFirst();
}

void PermissionBar::Apply(Pending& pending, bool allowed) {
    if (pending.fullScreen) {
        if (allowed) {
            pending.fullScreen->accept();
            emit fullScreenAnswered(true);
        } else {
            // A refusal alone leaves the page waiting for ever (Qt 6.4 tells
            // the engine nothing): it is let in and at once sent out again,
            // the pane never leaving its place.
            pending.fullScreen->accept();
            m_page->triggerAction(QWebEnginePage::ExitFullScreen);
        }
        return;
    }
    m_page->setFeaturePermission(
        pending.origin, pending.engineFeature,
        allowed ? QWebEnginePage::PermissionGrantedByUser : QWebEnginePage::PermissionDeniedByUser);
}

void PermissionBar::Answer(bool allowed) {
    if (m_pending.isEmpty()) return;
    // Taken off the queue before it is settled, so that ShowFirst below finds the next request in
    // first place. takeFirst needs a non-empty list, hence the check above.
    Pending pending = m_pending.takeFirst();
    if (m_remember->isChecked() && m_permissions) {
        m_permissions->Remember(pending.origin, pending.feature, allowed);
    }
    Apply(pending, allowed);
    ShowFirst();
}

void PermissionBar::ShowFirst() {
    if (m_pending.isEmpty()) {
        hide();
        return;
    }
    const Pending& first = m_pending.first();
    // Both values go in through one arg call, so a %2 inside the first would not be replaced by
    // the second.
    m_question->setText(
        QStringLiteral("%1 想要%2。")
            .arg(first.origin.host().isEmpty() ? first.origin.toString() : first.origin.host(),
                 FeatureText(first.feature)));
    // A tick made for the previous request must not carry over to this one.
    m_remember->setChecked(false);
    m_remember->setEnabled(m_permissions != nullptr);
    PlaceOverView();
    show();
    raise();
    emit asked(first.origin, first.feature);
}

void PermissionBar::PlaceOverView() { setGeometry(0, 0, m_view->width(), sizeHint().height()); }

bool PermissionBar::eventFilter(QObject* watched, QEvent* event) {
    // The view already has its new size when its Resize event arrives, so width() is current. The
    // event is passed on, not consumed.
    if (watched == m_view && event->type() == QEvent::Resize) PlaceOverView();
    return QFrame::eventFilter(watched, event);
}

}  // namespace browser
