/*
 * Asks which kinds of browsing data to remove and removes them from a profile. The dialog only
 * collects the choice, which Chosen turns from three tick boxes into a bit mask. ClearBrowsingData
 * takes such a mask and handles each bit independently of the others.
 */
#include "browser/ClearBrowsingData.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include "browser/BrowserProfile.h"

namespace browser {

ClearBrowsingDataDialog::ClearBrowsingDataDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("清除浏览数据"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("清除以下数据："), this));
    cookies = new QCheckBox(QStringLiteral("Cookie 和网站数据（会退出大多数网站）"), this);
    cache = new QCheckBox(QStringLiteral("缓存的图片和文件"), this);
    history = new QCheckBox(QStringLiteral("浏览历史"), this);
    for (QCheckBox* box : {cookies, cache, history}) {
        box->setChecked(true);
        layout->addWidget(box);
    }
    auto* note =
        new QLabel(QStringLiteral("网站存储的数据（本地存储、IndexedDB）在下次启动时清除。"), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the labels change; the buttons keep their roles, so accepted and rejected still fire.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("清除"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Cookies and history ticked without the cache give 1 | 4 = 5; nothing ticked gives 0, for which
// ClearBrowsingData does nothing.
unsigned ClearBrowsingDataDialog::Chosen() const {
    return (cookies->isChecked() ? kCookiesAndSiteData : 0u) | (cache->isChecked() ? kCache : 0u) |
           (history->isChecked() ? kHistory : 0u);
}

void ClearBrowsingData(QWebEngineProfile* profile, unsigned kinds,
                       const std::function<void()>& clearHistory) {
    if (kinds & kCookiesAndSiteData) {
        profile->cookieStore()->deleteAllCookies();
        // The clearing at the next start is requested only for the application's own profile, and
        // only while that one is persistent.
        if (profile == AppProfile() && AppProfileIsPersistent()) ClearSiteDataAtNextStart();
    }
    if (kinds & kCache) profile->clearHttpCache();
    if (kinds & kHistory) {
        profile->clearAllVisitedLinks();
        // The callback is empty by default, and calling an empty std::function would throw.
        if (clearHistory) clearHistory();
    }
}

}  // namespace browser
