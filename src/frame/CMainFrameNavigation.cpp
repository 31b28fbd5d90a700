// The frame's navigation logic: the typed-URL history, Go, the current
// address, the entry point the tree opens items through, and the navigation
// commands.
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QStringList>

#include "browser/CQuorinView.h"
#include "browser/NavigationSafety.h"
#include "frame/CAddressBar.h"
#include "frame/CMainFrame.h"
#include "frame/CommandTable.h"
#include "frame/TypedAddress.h"
#include "treedoc/ProgramDirectory.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace frame {

namespace {

// A typed-URL value longer than this many bytes ends the list.
constexpr int kMaxTypedUrlBytes = 259;
// How many typed addresses are kept between runs.
constexpr int kMaxSavedTypedUrls = 25;

const char* const kTypedUrlsGroup = "TypedUrls";
const char* const kHomePageKey = "HomePage";
const char* const kWebSiteKey = "WebSite";
const char* const kSearchUrlKey = "SearchUrl";
const char* const kDefaultWebSite = "https://www.vantiro.org/";

// A settings value as text. An ini file reads an unquoted value holding a
// comma as a list; an address may well hold commas.
QString SettingText(const QVariant& value) {
    if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
    return value.toString();
}

}  // namespace

void CMainFrame::LoadTypedUrls() {
    if (!m_pAddressBox) return;
    m_settings.beginGroup(QString::fromLatin1(kTypedUrlsGroup));
    for (int n = 1;; ++n) {
        const QString key = QStringLiteral("url%1").arg(n);
        if (!m_settings.contains(key)) break;
        QByteArray bytes = SettingText(m_settings.value(key)).toUtf8();
        if (bytes.size() > kMaxTypedUrlBytes) break;
        const qsizetype nul = bytes.indexOf('\0');
        if (nul >= 0) bytes.truncate(nul);
        if (bytes.isEmpty()) continue;
        // After an empty value the position lies past the end: it appends.
        m_pAddressBox->insertItem(n - 1, QString::fromUtf8(bytes));
    }
    m_settings.endGroup();
    m_pAddressBox->setEditText(QString());
}

void CMainFrame::OnGo() {
    if (!m_pAddressBox) return;
    m_pAddressBox->setFocus(Qt::OtherFocusReason);
    const QString typed = TrimTypedAddress(m_pAddressBox->currentText());
    // The browser is given the text as it stands: it opens an address and
    // searches for anything else; the empty text it leaves alone.
    const QUrl url = InterpretTypedAddress(typed, SearchUrl(), QDir::currentPath());
    BrowserView()->Navigate2(url.isEmpty() ? typed : url.toString(QUrl::FullyEncoded));
    // A password typed into the address signs in; it is kept nowhere.
    const QString text = RememberedAddress(typed, url);

    if (m_wndAddressBar->FindAddress(-1, text) == -1) {
        const QString variant =
            text.endsWith(u'/') ? text.left(text.size() - 1) : text + QStringLiteral("/");
        if (m_wndAddressBar->FindAddress(-1, variant) == -1) {
            m_pAddressBox->insertItem(0, text);
            SaveTypedUrls();
        }
    }
    m_pAddressBox->setEditText(text);
}

void CMainFrame::SaveTypedUrls() {
    // Newest first, as the list is read back; only values the reading takes
    // (not empty, not too long) are written, so no gap ends the list early.
    QStringList kept;
    for (int i = 0; i < m_pAddressBox->count() && kept.size() < kMaxSavedTypedUrls; ++i) {
        const QString entry = m_pAddressBox->itemText(i);
        const QByteArray bytes = entry.toUtf8();
        if (bytes.isEmpty() || bytes.size() > kMaxTypedUrlBytes || bytes.contains('\0')) continue;
        kept << entry;
    }
    m_settings.remove(QString::fromLatin1(kTypedUrlsGroup));
    m_settings.beginGroup(QString::fromLatin1(kTypedUrlsGroup));
    for (qsizetype n = 0; n < kept.size(); ++n) {
        m_settings.setValue(QStringLiteral("url%1").arg(n + 1), kept[n]);
    }
    m_settings.endGroup();
    m_settings.sync();
}

void CMainFrame::OnClearTypedUrls() {
    const QString shown = m_pAddressBox->currentText();
    m_pAddressBox->clear();
    m_pAddressBox->setEditText(shown);
    m_settings.remove(QString::fromLatin1(kTypedUrlsGroup));
    m_settings.sync();
    SetStatusText(QStringLiteral("已清除地址记录"));
}

void CMainFrame::SetAddress(const QString& url) {
    m_strAddress = url;
    if (m_pAddressBox) m_pAddressBox->setEditText(url);
}

void CMainFrame::NavigateTo(const QString& url) {
    // Tree items and tree pages may come from a feed or a remote document.
    if (!browser::IsTreeSafeLocation(url)) {
        SetStatusText(QStringLiteral("已拒绝打开此地址: %1").arg(url));
        return;
    }
    if (url == m_strAddress) return;
    SetAddress(url);
    BrowserView()->Navigate2(url);
}

QString CMainFrame::HomePageUrl() const {
    QString set = SettingText(m_settings.value(QString::fromLatin1(kHomePageKey)));
    if (!set.isEmpty()) return set;
    const QString dataFolder = QString::fromStdString(treedoc::ProgramDirectory());
    return QUrl::fromLocalFile(dataFolder + QStringLiteral("/fav/hot.xml")).toString();
}

QString CMainFrame::SearchUrl() const {
    QString set = SettingText(m_settings.value(QString::fromLatin1(kSearchUrlKey)));
    return set.isEmpty() ? QString::fromLatin1(kDefaultSearchUrl) : set;
}

void CMainFrame::OnSetHomePage() {
    const QString shown = BrowserView()->GetLocationURL();
    if (shown.isEmpty()) return;
    m_settings.setValue(QString::fromLatin1(kHomePageKey), shown);
    m_settings.sync();
    SetStatusText(QStringLiteral("主页已设为 %1").arg(shown));
}

QString CMainFrame::WebSiteUrl() const {
    return SettingText(m_settings.value(QString::fromLatin1(kWebSiteKey),
                                        QString::fromLatin1(kDefaultWebSite)));
}

void CMainFrame::OnGoHome() { BrowserView()->Navigate2(HomePageUrl()); }

void CMainFrame::OnSoftwareHome() { BrowserView()->Navigate2(WebSiteUrl()); }

void CMainFrame::OnGoBack() { BrowserView()->GoBack(); }

void CMainFrame::OnGoForward() { BrowserView()->GoForward(); }

void CMainFrame::OnStop() { BrowserView()->Stop(); }

void CMainFrame::OnFileNew() { m_leftView->OnNewItem(); }

QString CMainFrame::OpenFileFilter() {
    QStringList entries;
    for (const FileFilterInfo& f : OpenFileFilters()) {
        QString patterns = QString::fromLatin1(f.patterns);
        patterns.replace(u';', u' ');
        // "*.*" would miss files without a dot here; every file is meant.
        if (patterns == u"*.*") patterns = QStringLiteral("*");
        entries << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(f.description), patterns);
    }
    return entries.join(QStringLiteral(";;"));
}

void CMainFrame::OnFileOpen() {
    const QString path = m_modalUi.GetOpenFileName(this, QStringLiteral("打开"), OpenFileFilter());
    if (path.isEmpty()) return;
    BrowserView()->Navigate2(path);
}

}  // namespace frame
