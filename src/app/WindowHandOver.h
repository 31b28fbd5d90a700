#pragma once
// Does the work a second start hands to the window (HandOver.h) on what the
// window has loaded: brings the window to the front, imports into the tree's
// documents, or runs the headline downloads of --refresh through the tree's
// queue, then answers with the lines and status the mode prints alone. The
// tree saves as it does for its own commands; nothing is read back from disk
// over what it holds. UI thread only.

#include <QObject>
#include <QPointer>
#include <memory>

#include "app/HandOverServer.h"

namespace frame {
class CMainFrame;
}

namespace app {

class WindowHandOver : public QObject {
    Q_OBJECT

public:
    explicit WindowHandOver(frame::CMainFrame* frame, QObject* parent = nullptr);
    void Handle(const HandOverRequest& request, const std::shared_ptr<HandOverReply>& reply);

private:
    void Activate();
    void Import(const HandOverRequest& request, HandOverReply& reply);
    void Refresh(const std::shared_ptr<HandOverReply>& reply);

    QPointer<frame::CMainFrame> m_frame;
};

}  // namespace app
