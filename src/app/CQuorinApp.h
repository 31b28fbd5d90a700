#pragma once
// The application: builds the document and the main window, gives both
// panes their first update, shows the window, and answers About. The Qt
// application object itself is made by the window mode before this one.

#include <QObject>
#include <QString>
#include <memory>

class QSettings;
class QWebEngineProfile;

namespace frame {
class CMainFrame;
}
namespace ui {
class IModalUi;
}

namespace app {

class CQuorinDoc;

class CQuorinApp : public QObject {
    Q_OBJECT

public:
    CQuorinApp(ui::IModalUi& modalUi, QSettings& settings);
    ~CQuorinApp() override;

    // Start-up: true lets the program run; false ends it, with the reason
    // in StartupError().
    bool InitInstance();

    // Chinese throughout: Qt's own dialogs and buttons from Qt's zh_CN
    // translations, dates and numbers the Chinese way, and the web engine's
    // pages (its error pages, its menus) and Accept-Language in Chinese. Must
    // run after the Qt application exists and before the first browser pane.
    // Returns how many of Qt's translation catalogues were found.
    static int SetUpChinese();
    // Pages of `profile` ask servers for Chinese first.
    static void AskForChinese(QWebEngineProfile* profile);
    static constexpr const char* kAcceptLanguage = "zh-CN,zh;q=0.9,en;q=0.5";
    void OnAppAbout();

    frame::CMainFrame* MainFrame() const { return m_mainFrame.get(); }
    CQuorinDoc* Document() const { return m_document.get(); }
    const QString& StartupError() const { return m_startupError; }

private:
    ui::IModalUi& m_modalUi;
    QSettings& m_settings;
    std::unique_ptr<CQuorinDoc> m_document;
    std::unique_ptr<frame::CMainFrame> m_mainFrame;
    QString m_startupError;
};

}  // namespace app
