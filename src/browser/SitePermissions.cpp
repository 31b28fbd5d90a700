/*
 * Stores one allow or deny per origin and feature, either in QSettings or, when that pointer is
 * null, in a list held by the object. In the settings an entry sits under the group, then the
 * encoded origin, then the feature's key. kFeatures ties each feature to that key and to its
 * display text, and the lookups in both directions search it. Remember and Forget emit changed
 * once the store has been altered.
 */
#include "browser/SitePermissions.h"

#include <QSettings>
#include <array>
#include <utility>

namespace browser {

namespace {

const char* const kGroup = "Permissions";

struct FeatureName {
    SiteFeature feature;
    const char* key;
    const char* text;
};

// A new SiteFeature needs a row here and a larger array size; without a row FeatureKey and
// FeatureText return an empty string. The keys are written to the settings, so renaming one
// orphans the answers saved under it.
constexpr std::array<FeatureName, 9> kFeatures = {{
    {SiteFeature::Notifications, "notifications", "显示通知"},
    {SiteFeature::Location, "location", "使用您的位置"},
    {SiteFeature::Camera, "camera", "使用您的摄像头"},
    {SiteFeature::Microphone, "microphone", "使用您的麦克风"},
    {SiteFeature::CameraAndMicrophone, "camera-microphone", "使用您的摄像头和麦克风"},
    {SiteFeature::ScreenSharing, "screen", "共享您的屏幕"},
    {SiteFeature::ScreenAndAudioSharing, "screen-audio", "共享您的屏幕和声音"},
    {SiteFeature::MouseLock, "mouse-lock", "锁定鼠标指针"},
    {SiteFeature::FullScreen, "fullscreen", "全屏显示"},
}};

}  // namespace

QString FeatureKey(SiteFeature feature) {
    for (const FeatureName& f : kFeatures) {
        if (f.feature == feature) return QString::fromLatin1(f.key);
    }
    return {};
}

std::optional<SiteFeature> FeatureFromKey(const QString& key) {
    for (const FeatureName& f : kFeatures) {
        if (key == QLatin1String(f.key)) return f.feature;
    }
    return std::nullopt;
}

QString FeatureText(SiteFeature feature) {
    for (const FeatureName& f : kFeatures) {
        if (f.feature == feature) return QString::fromUtf8(f.text);
    }
    return {};
}

SitePermissions::SitePermissions(QSettings* settings, QObject* parent)
    : QObject(parent), m_settings(settings) {}

QString SitePermissions::OriginKey(const QUrl& origin) {
    // A settings key may hold neither '/' nor '\'; an origin always has them.
    return QString::fromLatin1(QUrl::toPercentEncoding(origin.toString(QUrl::RemovePath)));
}

std::optional<bool> SitePermissions::Remembered(const QUrl& origin, SiteFeature feature) const {
    if (!m_settings) {
        for (const RememberedPermission& p : m_inMemory) {
            if (p.origin == origin && p.feature == feature) return p.allowed;
        }
        return std::nullopt;
    }
    // The three parts have to go in through one arg call. An encoded origin contains text such as
    // %3A, which a further, chained arg would take for a placeholder.
    const QString key = QStringLiteral("%1/%2/%3")
                            .arg(QLatin1String(kGroup), OriginKey(origin), FeatureKey(feature));
    const QString value = m_settings->value(key).toString();
    if (value == u"allow") return true;
    if (value == u"deny") return false;
    return std::nullopt;
}

void SitePermissions::Remember(const QUrl& origin, SiteFeature feature, bool allowed) {
    if (!m_settings) {
        // Removing an earlier answer first keeps the list to one entry per origin and feature, so
        // Remembered cannot return a stale one.
        Forget(origin, feature);
        m_inMemory.append({origin, feature, allowed});
    } else {
        m_settings->setValue(
            QStringLiteral("%1/%2/%3")
                .arg(QLatin1String(kGroup), OriginKey(origin), FeatureKey(feature)),
            allowed ? QStringLiteral("allow") : QStringLiteral("deny"));
        m_settings->sync();
    }
    emit changed();
}

void SitePermissions::Forget(const QUrl& origin, SiteFeature feature) {
    if (!m_settings) {
        m_inMemory.removeIf([&](const RememberedPermission& p) {
            return p.origin == origin && p.feature == feature;
        });
    } else {
        m_settings->remove(QStringLiteral("%1/%2/%3")
                               .arg(QLatin1String(kGroup), OriginKey(origin), FeatureKey(feature)));
        m_settings->sync();
    }
    emit changed();
}

QList<RememberedPermission> SitePermissions::All() const {
    if (!m_settings) return m_inMemory;
    QList<RememberedPermission> all;
    // Each beginGroup needs its endGroup: a group left open would be prefixed to the full keys
    // that the other methods use.
    m_settings->beginGroup(QLatin1String(kGroup));
    for (const QString& originKey : m_settings->childGroups()) {
        const QUrl origin(QUrl::fromPercentEncoding(originKey.toLatin1()));
        m_settings->beginGroup(originKey);
        for (const QString& key : m_settings->childKeys()) {
            const std::optional<SiteFeature> feature = FeatureFromKey(key);
            const QString value = m_settings->value(key).toString();
            // An entry with an unknown key or value is left out. The continue stays within the
            // inner loop, so endGroup still runs.
            if (!feature || (value != u"allow" && value != u"deny")) continue;
            all.append({origin, *feature, value == u"allow"});
        }
        m_settings->endGroup();
    }
    m_settings->endGroup();
    return all;
}

}  // namespace browser
