#pragma once
// The document of the window. It holds no data: everything shown comes from
// tree documents, which the panes load and save themselves. It answers the
// save command while the navigation tree is the active pane, and since it
// has nothing to write, the file chosen is created empty.

#include <QObject>
#include <QString>

class QWidget;

namespace ui {
class IModalUi;
}

namespace app {

class CQuorinDoc : public QObject {
    Q_OBJECT

public:
    explicit CQuorinDoc(ui::IModalUi& modalUi, QObject* parent = nullptr);

    // A new document: nothing to set up.
    bool OnNewDocument() { return true; }
    // Asks for a file name and writes the document there. Returns true when
    // a file was written, false when the user cancelled or writing failed
    // (the failure is shown).
    bool OnFileSave(QWidget* owner);
    // The document is never modified, so closing never asks to save.
    bool IsModified() const { return false; }
    const QString& PathName() const { return m_pathName; }

private:
    ui::IModalUi& m_modalUi;
    QString m_pathName;
};

}  // namespace app
