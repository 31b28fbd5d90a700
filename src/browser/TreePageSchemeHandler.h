#pragma once
// Serves the pages of our tree-page scheme: each request renders the named
// tree document on a worker thread (a big feed takes a moment) and hands the
// page back to the engine on the UI thread.

#include <QString>
#include <QWebEngineUrlSchemeHandler>

namespace browser {

class TreePageSchemeHandler : public QWebEngineUrlSchemeHandler {
    Q_OBJECT

public:
    explicit TreePageSchemeHandler(QObject* parent = nullptr);

    // Stylesheets are applied only from this folder; empty means the
    // working directory, which the program makes its data folder.
    void SetDataFolder(const QString& folder) { m_dataFolder = folder; }
    void SetShowRemoteImages(bool show) { m_showRemoteImages = show; }

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    QString m_dataFolder;
    bool m_showRemoteImages = true;
};

}  // namespace browser
