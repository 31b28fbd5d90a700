#include "app/CQuorinApp.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWebEngineProfile>
#include <exception>

#include "app/AfterFirstPaint.h"
#include "app/AppIcon.h"
#include "app/CDlgAbout.h"
#include "app/CQuorinDoc.h"
#include "browser/CQuorinView.h"
#include "frame/CMainFrame.h"
#include "treedoc/CurlLibrary.h"
#include "treeview/CLeftView.h"
#include "ui/ModalUi.h"

namespace app {

CQuorinApp::CQuorinApp(ui::IModalUi& modalUi, QSettings& settings)
    : m_modalUi(modalUi), m_settings(settings) {}

CQuorinApp::~CQuorinApp() = default;

int CQuorinApp::SetUpChinese() {
    const QLocale chinese(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China);
    // The web engine takes its language from the default locale when it
    // starts, so this comes before any page exists.
    QLocale::setDefault(chinese);
    int loaded = 0;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : {"qtbase", "qtwebengine"}) {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(chinese, QString::fromLatin1(catalogue), QStringLiteral("_"),
                             folder)) {
            QCoreApplication::installTranslator(translator);
            ++loaded;
        } else {
            delete translator;
        }
    }
    QWebEngineProfile::defaultProfile()->setHttpAcceptLanguage(
        QString::fromLatin1(kAcceptLanguage));
    return loaded;
}

void CQuorinApp::AskForChinese(QWebEngineProfile* profile) {
    if (profile) profile->setHttpAcceptLanguage(QString::fromLatin1(kAcceptLanguage));
}

bool CQuorinApp::InitInstance() {
    try {
        // Feeds are downloaded right after start; the web engine's start
        // below leaves the time to open libcurl meanwhile.
        dom::OpenCurlLibraryInBackground();
        SetUpChinese();
        QApplication::setWindowIcon(AppIcon());
        // Ties the window to its launcher (Wayland's app id, start-up notification).
        QGuiApplication::setDesktopFileName(QStringLiteral("org.vantiro.Vantiro"));
        m_document = std::make_unique<CQuorinDoc>();
        if (!m_document->OnNewDocument()) {
            m_startupError = QStringLiteral("the document could not be created");
            return false;
        }
        m_mainFrame = std::make_unique<frame::CMainFrame>(m_modalUi, m_settings);
        frame::CMainFrame* frame = m_mainFrame.get();
        // The browser pane keeps a profile of its own.
        AskForChinese(frame->BrowserView()->page()->profile());
        connect(frame, &frame::CMainFrame::aboutRequested, this, &CQuorinApp::OnAppAbout);
        connect(frame, &frame::CMainFrame::documentSaveRequested, m_document.get(),
                &CQuorinDoc::OnFileSave);
        connect(m_document.get(), &CQuorinDoc::statusTextRequested, frame,
                &frame::CMainFrame::SetStatusText);
        // Headlines that arrive before the window is drawn are written after,
        // and the folders open last time open after it too.
        CLeftView* tree = frame->LeftView();
        tree->HoldSavesUntilDrawn();
        frame->OnInitialUpdate();
        frame->show();
        frame->activateWindow();
        // What the first picture and page need not wait for.
        AfterFirstPaint(frame, [frame, tree] {
            tree->WindowDrawn();
            frame->RestoreExpandedFolders();
        });
        return true;
    } catch (const std::exception& e) {
        m_startupError = QString::fromUtf8(e.what());
    } catch (...) {
        m_startupError = QStringLiteral("an unknown error");
    }
    m_mainFrame.reset();
    return false;
}

void CQuorinApp::OnAppAbout() {
    CDlgAbout dialog(m_mainFrame.get());
    m_modalUi.RunDialog(dialog);
}

}  // namespace app
