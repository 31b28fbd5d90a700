#include "browser/CQuorinView.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <memory>

#include "browser/BrowserProfile.h"
#include "browser/CBrowserPage.h"
#include "browser/CFindDialog.h"
#include "browser/CPageSetupBox.h"
#include "browser/DesktopNotifications.h"
#include "browser/DownloadFileName.h"
#include "browser/DownloadManager.h"
#include "browser/NavigationSafety.h"
#include "browser/PageCertificateErrors.h"
#include "browser/PageSignIn.h"
#include "browser/PermissionBar.h"
#include "browser/SessionMemory.h"
#include "browser/TreePageScheme.h"
#include "browser/TreePageSchemeHandler.h"
#include "ui/ModalUi.h"

namespace browser {

namespace {

// What the engine reports as the title of a page that has none: the address
// without its scheme for a web page, the file name for a local file.
bool IsEngineFallbackTitle(const QString& title, const QUrl& url) {
    // An empty title is no fallback: the caption is then already right.
    if (title.isEmpty()) return false;
    if (title == url.toString()) return true;
    if (url.isLocalFile()) return title == url.fileName();
    // Removing the scheme leaves "//host/path"; without the slashes it is "host/path", the form
    // compared with the title.
    QString bare = url.toString(QUrl::RemoveScheme);
    if (bare.startsWith(QStringLiteral("//"))) bare.remove(0, 2);
    return title == bare;
}

// How long a page asked to close may take to answer before it is closed
// anyway (a page that hangs must not keep its tab or the window open).
constexpr int kCloseAnswerMs = 5000;

// The profile's tree-page handler, installed on first use: every view of the
// profile shows tree pages from the same data folder.
TreePageSchemeHandler* TreePagesOf(QWebEngineProfile* profile) {
    auto* handler = qobject_cast<TreePageSchemeHandler*>(
        const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(kTreePageScheme)));
    if (handler) return handler;
    handler = new TreePageSchemeHandler(profile);
    profile->installUrlSchemeHandler(kTreePageScheme, handler);
    // No page of the profile, the source window's included, reads local files.
    profile->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    return handler;
}

}  // namespace

CQuorinView::CQuorinView(ui::IModalUi& modalUi, QWidget* parent, QWebEngineProfile* profile)
    : QWebEngineView(parent),
      m_modalUi(modalUi),
      // The application's profile unless one is given: one set of cookies,
      // one cache, one downloads list for every tab and popup.
      m_profile(profile ? profile : AppProfile()),
      m_treePages(TreePagesOf(m_profile)),
      m_page(new CBrowserPage(m_profile, this, &modalUi)),
      m_permissionBar(new PermissionBar(m_page, this)) {
    setPage(m_page);
    // The page's sign-in questions; it lives and goes with the page.
    new PageSignIn(m_page, modalUi);
    m_page->SetModalUi(&m_modalUi);
    m_closeWait.setSingleShot(true);
    m_closeWait.setInterval(kCloseAnswerMs);
    connect(&m_closeWait, &QTimer::timeout, this, &CQuorinView::closeRequested);
    connect(m_page, &QWebEnginePage::windowCloseRequested, this, [this] {
        m_closeWait.stop();
        emit closeRequested();
    });
    connect(m_page, &CBrowserPage::leaveQuestionAsked, &m_closeWait, &QTimer::stop);
    connect(m_page, &CBrowserPage::leaveRefused, this, &CQuorinView::closeRefused);
    connect(m_page, &CBrowserPage::popupBlocked, this, &CQuorinView::popupBlocked);
    connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString& reported) {
        OnTitleChange(reported);
        if (!IsEngineFallbackTitle(reported, url())) return;
        // The engine names a page without a title after its address; the
        // caption shows the document's own title, which is then empty.
        const QUrl shown = url();
        m_page->runJavaScript(QStringLiteral("document.title"), QWebEngineScript::ApplicationWorld,
                              [this, shown, guard = QPointer<CQuorinView>(this)](
                                  const QVariant& title) {
                                  if (!guard || url() != shown || !title.isValid()) return;
                                  if (title.toString().isEmpty()) OnTitleChange(QString());
                              });
    });
    connect(m_page, &CBrowserPage::documentLoaded, this, &CQuorinView::OnDocumentComplete);
    connect(m_page->CertificateErrors(), &PageCertificateErrors::insecureChanged, this,
            &CQuorinView::insecureChanged);
    InstallNotificationPresenter(m_profile, [guard = QPointer<CQuorinView>(this)](
                                                const QString& title, const QString& message) {
        if (!guard) return;
        emit guard->notificationText(QStringLiteral("网页通知：%1 %2").arg(title, message));
    });
    connect(m_permissionBar, &PermissionBar::fullScreenAnswered, this, [this](bool on) {
        if (on == m_fullScreen) return;
        m_fullScreen = on;
        emit fullScreenChanged(on);
    });
    connect(m_page, &QWebEnginePage::linkHovered, this, [this](const QString& link) {
        emit statusTextChanged(link.isEmpty() ? link : DocumentUrlOf(QUrl(link)).toString());
    });
    connect(m_page, &QWebEnginePage::selectionChanged, this, [this] {
        emit commandStateChanged();
        RefreshEditState();
    });
    connect(m_page, &QWebEnginePage::urlChanged, this, [this] {
        m_pageHasEditable = false;
        m_focusInEditable = false;
        emit commandStateChanged();
    });
}

CQuorinView::~CQuorinView() {
    if (m_findDialog) delete m_findDialog;
    // The page goes while the view is still whole; the view unbinds itself
    // from it. What the view would report meanwhile (its address changing
    // as the page goes) reaches nobody: its listeners would ask a page that
    // is half gone.
    blockSignals(true);
    delete m_page;
}

// Levels out of range are clamped: -1 gives 0.75 and 9 gives 1.5, while 3 gives 1.25.
qreal CQuorinView::ZoomFactorForLevel(int level) {
    static constexpr std::array<qreal, kZoomLevels> factors = {0.75, 0.875, 1.0, 1.25, 1.5};
    if (level < 0) level = 0;
    if (level >= kZoomLevels) level = kZoomLevels - 1;
    return factors[level];
}

void CQuorinView::SetNewViewHost(INewViewHost* host) {
    m_host = host;
    m_page->SetNewViewHost(host);
}

void CQuorinView::SetCaptionOwner(bool owner) {
    m_captionOwner = owner;
    if (owner && m_titleSeen) OnTitleChange(m_captionTitle);
}

bool CQuorinView::MayAskBeforeClosing() const {
    // Only script can object; a local page shown without it cannot.
    return m_page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled) ||
           IsWebUrl(url());
}

void CQuorinView::RequestClose() {
    if (!MayAskBeforeClosing()) {
        emit closeRequested();
        return;
    }
    m_closeWait.start();
    m_page->triggerAction(QWebEnginePage::RequestClose);
}

void CQuorinView::SetDataFolder(const QString& folder) { m_treePages->SetDataFolder(folder); }

void CQuorinView::SetShowRemoteImages(bool show) { m_treePages->SetShowRemoteImages(show); }

void CQuorinView::SetSitePermissions(SitePermissions* permissions) {
    m_permissionBar->SetPermissions(permissions);
}

bool CQuorinView::Insecure() const { return m_page->CertificateErrors()->Insecure(); }

void CQuorinView::ExitFullScreen() {
    if (m_fullScreen) triggerPageAction(QWebEnginePage::ExitFullScreen);
}

void CQuorinView::OnInitialUpdate(const QString& programDirectory) {
    // Comes before the navigation, because rendering hot.xml depends on the data folder.
    SetDataFolder(programDirectory);
    Navigate2(programDirectory + QStringLiteral("/fav/hot.xml"));
}

void CQuorinView::Navigate2(const QString& location) {
    ui::Credentials credentials;
    const QUrl url = WithoutCredentials(LocationToUrl(location), &credentials);
    if (url.isEmpty()) return;
    if (!credentials.user.isEmpty() || !credentials.password.isEmpty()) {
        SessionMemory::Of(m_profile).RememberSignIn(url, QString(), credentials);
    }
    load(IsOwnPageFile(url) ? TreePageUrlOf(url) : url);
}

// True means that the location was allowed and handed to Navigate2, not that the page has loaded.
bool CQuorinView::NavigateFromTree(const QString& location) {
    if (!IsTreeSafeLocation(location)) return false;
    Navigate2(location);
    return true;
}

void CQuorinView::GoBack() { back(); }

void CQuorinView::GoForward() { forward(); }

void CQuorinView::Stop() {
    // Esc, the frame's key for Stop, first takes a page out of fullscreen.
    if (m_fullScreen) {
        ExitFullScreen();
        return;
    }
    stop();
}

void CQuorinView::Refresh() { reload(); }

QUrl CQuorinView::ShownUrl() const {
    // Our page for a certificate error stands for the address that failed.
    if (const QUrl failed = m_page->CertificateErrors()->ErrorPageUrl(); !failed.isEmpty()) {
        return failed;
    }
    return DocumentUrlOf(url());
}

QString CQuorinView::GetLocationURL() const {
    const QUrl u = ShownUrl();
    return u.isEmpty() ? QString() : u.toString();
}

void CQuorinView::OnTitleChange(const QString& title) {
    m_captionTitle = title;
    m_titleSeen = true;
    if (m_captionOwner) window()->setWindowTitle(title + QStringLiteral("-Vantiro"));
    emit captionTitleChanged(title);
}

void CQuorinView::OnDocumentComplete() {
    emit documentCompleted(GetLocationURL());
    emit commandStateChanged();
    RefreshEditState();
}

// The script returns a pair: whether the document has any editable field, and whether the focus is
// in one. Disabled and read-only fields do not count, nor do inputs without text entry such as
// check boxes; design mode makes both true.
void CQuorinView::RefreshEditState() {
    // Run in the program's own world: it works with the page's script off
    // and out of the page's reach.
    static const QString query = QStringLiteral(
        "(function(){"
        "function editable(e){if(!e)return false;if(e.isContentEditable)return true;"
        "var t=e.tagName;if(t==='TEXTAREA')return !e.disabled&&!e.readOnly;"
        "if(t!=='INPUT')return false;"
        "var k=(e.type||'text').toLowerCase();"
        "return !e.disabled&&!e.readOnly&&['text','search','url','tel','email','password','number',"
        "'date','datetime-local','month','time','week',''].indexOf(k)>=0;}"
        "var any=document.designMode==='on'||Array.prototype.some.call("
        "document.querySelectorAll('input,textarea,[contenteditable]'),editable);"
        "return [any, document.designMode==='on'||editable(document.activeElement)];})()");
    // Kept to tell a late answer about an earlier document from one about the document now shown.
    const QUrl shown = url();
    m_page->runJavaScript(query, QWebEngineScript::ApplicationWorld,
                          [this, shown, guard = QPointer<CQuorinView>(this)](const QVariant& result) {
                              if (!guard || url() != shown) return;
                              const QVariantList v = result.toList();
                              // Anything but a pair, as when the script fails, counts as nothing
                              // editable.
                              const bool any = v.size() == 2 && v[0].toBool();
                              const bool focus = v.size() == 2 && v[1].toBool();
                              // This runs on every selection change, so the menus are told only
                              // when a flag differs.
                              if (any == m_pageHasEditable && focus == m_focusInEditable) return;
                              m_pageHasEditable = any;
                              m_focusInEditable = focus;
                              emit commandStateChanged();
                          });
}

void CQuorinView::OnZoom(int level) {
    setZoomFactor(ZoomFactorForLevel(level));
    emit zoomChosen(ZoomFactorForLevel(level));
}

void CQuorinView::OnEditCut() { triggerPageAction(QWebEnginePage::Cut); }
void CQuorinView::OnEditCopy() { triggerPageAction(QWebEnginePage::Copy); }
void CQuorinView::OnEditPaste() { triggerPageAction(QWebEnginePage::Paste); }
void CQuorinView::OnEditSelectAll() { triggerPageAction(QWebEnginePage::SelectAll); }
void CQuorinView::OnEditUndo() { triggerPageAction(QWebEnginePage::Undo); }
void CQuorinView::OnEditRedo() { triggerPageAction(QWebEnginePage::Redo); }

bool CQuorinView::HasSelection() const { return m_page->hasSelection(); }

// The selection is read live, but the focus flag is as old as the last script answer.
bool CQuorinView::CanCut() const { return HasSelection() && m_focusInEditable; }

bool CQuorinView::CanPaste() const { return m_pageHasEditable; }

void CQuorinView::OnEditFind() {
    if (url().isEmpty()) return;
    // Made on first use and kept, so the search text survives closing the box. The QPointer turns
    // null if the window deletes it, and the next call makes a new one.
    if (!m_findDialog) m_findDialog = new CFindDialog(m_page, window());
    m_findDialog->show();
    m_findDialog->raise();
    m_findDialog->activateWindow();
}

void CQuorinView::OnViewSource() {
    if (url().isEmpty()) return;
    triggerPageAction(QWebEnginePage::ViewSource);
}

void CQuorinView::OnFileSaveAs() {
    if (url().isEmpty()) return;
    // Proposed in the download folder, where downloads go, under a name
    // that is free there.
    const QString name = SafeDownloadName(ShownUrl().fileName(), QStringLiteral("index.html"));
    const QString suggested =
        FreeDownloadPath(DownloadManager::DownloadFolder(), name,
                         [](const QString& path) { return QFileInfo::exists(path); });
    const QString path =
        m_modalUi.GetSaveFileName(window(), QStringLiteral("另存为"), suggested);
    if (path.isEmpty()) return;

    // The engine asks its profile to accept the save; follow that download so
    // a failure is told, not passed over.
    QWebEngineProfile* profile = m_page->profile();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(profile, &QWebEngineProfile::downloadRequested, this,
                          [this, path, connection](QWebEngineDownloadRequest* download) {
        if (!download->isSavePageDownload() || download->page() != m_page) return;
        disconnect(*connection);
        connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                [this, download, path] {
            if (!download->isFinished()) return;
            const bool ok = download->state() == QWebEngineDownloadRequest::DownloadCompleted;
            if (!ok) {
                m_modalUi.Warning(window(), ui::kAppName,
                                  QStringLiteral("无法保存网页到 %1。").arg(path));
            }
            emit pageSaved(path, ok);
        });
    });
    m_page->save(path, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

void CQuorinView::OnFilePageSetup() {
    if (url().isEmpty()) return;
    QPrinter printer;
    // The layout stays invalid until a page setup has been accepted; until then the printer's
    // defaults apply.
    if (m_pageLayout.isValid()) printer.setPageLayout(m_pageLayout);
    if (printer.outputFormat() != QPrinter::NativeFormat) {
        // No printer of the system's: the system's page setup cannot run.
        CPageSetupBox box(printer.pageLayout(), window());
        // Cancelling keeps the earlier layout. OnFilePrint applies the stored one to a printer of
        // its own.
        if (m_modalUi.RunDialog(box) == QDialog::Accepted) m_pageLayout = box.Layout();
        return;
    }
    QPageSetupDialog dialog(&printer, window());
    if (m_modalUi.RunDialog(dialog) == QDialog::Accepted) {
        // The system's dialog writes its choices into the printer, so they are read back from
        // there.
        m_pageLayout = printer.pageLayout();
    }
}

void CQuorinView::OnFilePrint() {
    if (url().isEmpty()) return;
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (m_pageLayout.isValid()) printer->setPageLayout(m_pageLayout);
    QPrintDialog dialog(printer.get(), window());
    if (m_modalUi.RunDialog(dialog) != QDialog::Accepted) return;
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // The engine's own PDF keeps text as text and is small; the printer
        // path would draw each page as a picture.
        PrintToPdf(printer->outputFileName(), printer->pageLayout());
        return;
    }
    // The printer must outlive the engine's asynchronous printing.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(this, &QWebEngineView::printFinished, this,
                          [this, printer, connection](bool ok) {
                              disconnect(*connection);
                              emit printDone(ok);
                          });
    print(printer.get());
}

void CQuorinView::OnFileProperties() {
    const QUrl u = ShownUrl();
    if (u.isEmpty()) return;
    const QString title = m_page->title();
    const QString address = GetLocationURL();
    if (u.isLocalFile()) {
        // For a tree page this describes the XML document on disk, not the HTML rendered from it.
        // A missing file gets size -1, shown as unknown.
        const QFileInfo info(u.toLocalFile());
        const QString type = QMimeDatabase().mimeTypeForFile(info).name();
        ShowProperties(title, address, type, info.exists() ? info.size() : -1);
        return;
    }
    // A web page: the engine knows its type and the size of its body. The
    // script runs in a world of its own, out of the page's reach.
    m_page->runJavaScript(
        QStringLiteral("[document.title, document.contentType,"
                       " (performance.getEntriesByType('navigation')[0] || {}).decodedBodySize"
                       " || -1]"),
        QWebEngineScript::ApplicationWorld,
        [this, title, address, guard = QPointer<CQuorinView>(this)](const QVariant& result) {
            if (!guard) return;
            const QVariantList values = result.toList();
            // Without the three expected values, the box falls back on the title taken before the
            // script ran. In the script, a missing or zero size becomes -1.
            if (values.size() == 3) {
                ShowProperties(values[0].toString(), address, values[1].toString(),
                               values[2].toLongLong());
            } else {
                ShowProperties(title, address, QString(), -1);
            }
        });
}

void CQuorinView::ShowProperties(const QString& title, const QString& address,
                                 const QString& type, qint64 size) {
    const QString unknown = QStringLiteral("未知");
    // The texts go in through one arg() call, which replaces all markers in a single pass; with
    // chained calls, a title containing "%2" would itself be filled in. A size of 2048 reads "2048
    // 字节", a negative one "未知".
    const QString text =
        QStringLiteral("标题: %1\n地址: %2\n类型: %3\n大小: %4")
            .arg(title, address, type.isEmpty() ? unknown : type,
                 size < 0 ? unknown : QStringLiteral("%1 字节").arg(size));
    m_modalUi.Information(window(), QStringLiteral("属性"), text);
    emit propertiesShown(text);
}

void CQuorinView::PrintToPdf(const QString& path, const QPageLayout& layout) {
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
                          [this, connection](const QString& written, bool ok) {
                              disconnect(*connection);
                              emit message(ok ? QStringLiteral("已打印到 %1").arg(written)
                                              : QStringLiteral("无法打印到 %1").arg(written));
                              emit printedToFile(written, ok);
                              emit printDone(ok);
                          });
    m_page->printToPdf(path, layout);
}

}  // namespace browser
