#pragma once
// The answers the user asked to be remembered ("记住" on the permission
// bar): per origin and kind of request, allowed or refused, in the settings
// group [Permissions]. Without settings (a pane on its own) nothing is
// remembered past the pane.

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>

class QSettings;

namespace browser {

// What a page may ask for; each has a key in the settings and a Chinese name.
enum class SiteFeature {
    Notifications,
    Location,
    Camera,
    Microphone,
    CameraAndMicrophone,
    ScreenSharing,
    ScreenAndAudioSharing,
    MouseLock,
    FullScreen,
};

QString FeatureKey(SiteFeature feature);
std::optional<SiteFeature> FeatureFromKey(const QString& key);
// "显示通知", "使用您的位置", ...: what the bar says the site wants to do.
QString FeatureText(SiteFeature feature);

struct RememberedPermission {
    QUrl origin;
    SiteFeature feature;
    bool allowed;
};

class SitePermissions : public QObject {
    Q_OBJECT

public:
    explicit SitePermissions(QSettings* settings, QObject* parent = nullptr);

    std::optional<bool> Remembered(const QUrl& origin, SiteFeature feature) const;
    void Remember(const QUrl& origin, SiteFeature feature, bool allowed);
    void Forget(const QUrl& origin, SiteFeature feature);
    QList<RememberedPermission> All() const;

signals:
    void changed();

private:
    static QString OriginKey(const QUrl& origin);

    QSettings* m_settings;
    // Used without settings.
    QList<RememberedPermission> m_inMemory;
};

}  // namespace browser
