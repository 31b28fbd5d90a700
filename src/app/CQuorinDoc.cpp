#include "app/CQuorinDoc.h"

#include <QSaveFile>

#include "ui/ModalUi.h"

namespace app {

CQuorinDoc::CQuorinDoc(ui::IModalUi& modalUi, QObject* parent)
    : QObject(parent), m_modalUi(modalUi) {}

bool CQuorinDoc::OnFileSave(QWidget* owner) {
    const QString path = m_modalUi.GetSaveFileName(
        owner, QStringLiteral("另存为"), m_pathName.isEmpty() ? QStringLiteral("无标题") : m_pathName);
    if (path.isEmpty()) return false;
    // The document serialises to nothing; the file is replaced atomically so
    // a failure leaves whatever was there before.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.commit()) {
        m_modalUi.Warning(owner, ui::kAppName,
                          QStringLiteral("无法保存文件 %1：%2").arg(path, file.errorString()));
        return false;
    }
    m_pathName = path;
    return true;
}

}  // namespace app
