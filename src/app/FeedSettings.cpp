#include "app/FeedSettings.h"

#include <QSettings>
#include <QString>

#include "feeds/FeedConverter.h"

namespace app {

void ApplyFeedSettings() {
    // The same file the window uses (~/.config/Vantiro/Vantiro.conf), also
    // from the modes that run before any application object names it.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                             QStringLiteral("Vantiro"), QStringLiteral("Vantiro"));
    bool ok = false;
    const qlonglong entries = settings.value(QStringLiteral("MaxFeedEntries")).toLongLong(&ok);
    feeds::FeedLimits& limits = feeds::DefaultFeedLimits();
    limits.maxEntries =
        ok && entries > 0 ? static_cast<size_t>(entries) : feeds::FeedLimits{}.maxEntries;
}

}  // namespace app
