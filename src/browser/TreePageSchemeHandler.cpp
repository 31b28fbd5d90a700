#include "browser/TreePageSchemeHandler.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QThreadPool>
#include <QWebEngineUrlRequestJob>

#include "browser/TreePageScheme.h"
#include "render/TreePage.h"

namespace browser {

TreePageSchemeHandler::TreePageSchemeHandler(QObject* parent)
    : QWebEngineUrlSchemeHandler(parent) {}

void TreePageSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
    const QUrl url = job->requestUrl();
    if (job->requestMethod() != QByteArrayLiteral("GET") || !IsTreePageUrl(url)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    // Only the pages we show: a picture or a frame a page names beside
    // itself is another local file, and is not read.
    const QUrl file = DocumentUrlOf(url);
    if (!IsOwnPageFile(file)) {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
        return;
    }
    const bool treeDocument = IsTreeDocumentFile(file);
    const std::string document = url.path(QUrl::FullyDecoded).toStdString();
    const std::string folder =
        (m_dataFolder.isEmpty() ? QDir::currentPath() : m_dataFolder).toStdString();
    render::PageOptions options;
    options.remoteImages = m_showRemoteImages;

    // The engine deletes a job whose request is cancelled; the guard is only
    // copied on the worker and read back on the UI thread.
    QPointer<QWebEngineUrlRequestJob> guard(job);
    QThreadPool::globalInstance()->start([guard, document, folder, options, treeDocument] {
        const render::RenderedPage page =
            treeDocument ? render::RenderTreeDocument(document, folder, options)
                         : render::RenderLocalHtml(document, options);
        QByteArray html = QByteArray::fromStdString(page.html);
        QByteArray type = QByteArray::fromStdString(page.contentType);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, html = std::move(html), type = std::move(type)] {
                if (!guard) return;
                auto* body = new QBuffer(guard);
                body->setData(html);
                body->open(QIODevice::ReadOnly);
                guard->reply(type, body);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace browser
