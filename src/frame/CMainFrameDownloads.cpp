// The frame's share of downloads and browsing data: the menu entries, the
// status bar's line while downloads run, and the question before closing
// over running downloads. The downloads themselves are the browser's.
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <QWebEnginePage>

#include "browser/CQuorinView.h"
#include "browser/ClearBrowsingData.h"
#include "browser/DownloadManager.h"
#include "browser/DownloadsWindow.h"
#include "frame/CMainFrame.h"
#include "ui/ModalUi.h"

namespace frame {

void CMainFrame::CreateDownloads() {
    m_downloads =
        new browser::DownloadManager(BrowserView()->page()->profile(), m_modalUi, m_settings, this);
    m_downloadStatus = new QToolButton(statusBar());
    m_downloadStatus->setObjectName(QStringLiteral("downloadStatus"));
    m_downloadStatus->setAutoRaise(true);
    m_downloadStatus->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_downloadStatus->hide();
    statusBar()->addPermanentWidget(m_downloadStatus);
    connect(m_downloadStatus, &QToolButton::clicked, this, &CMainFrame::OnViewDownloads);
    connect(m_downloads, &browser::DownloadManager::runningCountChanged, this,
            &CMainFrame::OnRunningDownloadsChanged);
    // A new download shows the list, so the user sees it start and where it
    // goes; the page keeps the keyboard.
    connect(m_downloads, &browser::DownloadManager::downloadAdded, this, [this] {
        if (m_downloadsWindow && m_downloadsWindow->isVisible()) return;
        OnViewDownloads();
    });
}

void CMainFrame::OnRunningDownloadsChanged(int count) {
    m_downloadStatus->setText(QStringLiteral("正在下载 %1 个文件…").arg(count));
    m_downloadStatus->setVisible(count > 0);
}

void CMainFrame::OnViewDownloads() {
    if (!m_downloadsWindow) {
        m_downloadsWindow = new browser::DownloadsWindow(*m_downloads, this);
        m_downloadsWindow->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    m_downloadsWindow->show();
    m_downloadsWindow->raise();
}

void CMainFrame::OnClearBrowsingData() {
    browser::ClearBrowsingDataDialog dialog(this);
    if (m_modalUi.RunDialog(dialog) != QDialog::Accepted) return;
    const unsigned kinds = dialog.Chosen();
    browser::ClearBrowsingData(BrowserView()->page()->profile(), kinds, m_clearHistory);
    if (kinds != 0) SetStatusText(QStringLiteral("已清除浏览数据"));
}

void CMainFrame::CloseWithoutQuestions() {
    m_closingWithoutQuestions = true;
    close();
}

bool CMainFrame::ConfirmCloseWithDownloads() {
    const int running = m_downloads->RunningCount();
    if (m_closingWithoutQuestions) {
        m_downloads->CancelAll();
        return true;
    }
    if (running == 0) return true;
    const bool close = m_modalUi.Question(
        this, ui::kAppName,
        QStringLiteral("有 %1 个文件正在下载。现在退出会取消这些下载。\n仍要退出吗？")
            .arg(running));
    if (close) m_downloads->CancelAll();
    return close;
}

}  // namespace frame
