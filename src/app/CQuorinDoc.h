#pragma once
// The document of the window. It holds no data: everything shown comes from
// tree documents, which the panes load and save themselves. It answers the
// save command while the navigation tree is the active pane; every tree
// change is already saved as it is made, so it writes nothing and says so.

#include <QObject>
#include <QString>

namespace app {

// Shown in the status bar when Save is chosen with the tree active.
inline constexpr const char* kMsgTreeAlreadySaved = "导航栏的修改在做出时就已保存，无需另行保存。";

class CQuorinDoc : public QObject {
    Q_OBJECT

public:
    explicit CQuorinDoc(QObject* parent = nullptr);

    // A new document: nothing to set up.
    bool OnNewDocument() { return true; }
    // Save with the tree active. Never writes a file: a file chosen here
    // would be replaced by this empty document (favorites.xml, index.xml),
    // and there is nothing unsaved. Emits statusTextRequested instead.
    void OnFileSave();
    // The document is never modified, so closing never asks to save.
    bool IsModified() const { return false; }

signals:
    void statusTextRequested(const QString& text);
};

}  // namespace app
