#include "app/CQuorinApp.h"

#include <QApplication>
#include <exception>

#include "app/AppIcon.h"
#include "app/CDlgAbout.h"
#include "app/CQuorinDoc.h"
#include "frame/CMainFrame.h"
#include "ui/ModalUi.h"

namespace app {

CQuorinApp::CQuorinApp(ui::IModalUi& modalUi, QSettings& settings)
    : m_modalUi(modalUi), m_settings(settings) {}

CQuorinApp::~CQuorinApp() = default;

bool CQuorinApp::InitInstance() {
    try {
        QApplication::setWindowIcon(AppIcon());
        m_document = std::make_unique<CQuorinDoc>();
        if (!m_document->OnNewDocument()) {
            m_startupError = QStringLiteral("the document could not be created");
            return false;
        }
        m_mainFrame = std::make_unique<frame::CMainFrame>(m_modalUi, m_settings);
        frame::CMainFrame* frame = m_mainFrame.get();
        connect(frame, &frame::CMainFrame::aboutRequested, this, &CQuorinApp::OnAppAbout);
        connect(frame, &frame::CMainFrame::documentSaveRequested, m_document.get(),
                &CQuorinDoc::OnFileSave);
        connect(m_document.get(), &CQuorinDoc::statusTextRequested, frame,
                &frame::CMainFrame::SetStatusText);
        frame->OnInitialUpdate();
        frame->show();
        frame->activateWindow();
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
