/*
 * Answers Save with a status text and writes no file.
 */
#include "app/CQuorinDoc.h"

namespace app {

CQuorinDoc::CQuorinDoc(QObject* parent) : QObject(parent) {}

void CQuorinDoc::OnFileSave() { emit statusTextRequested(QString::fromUtf8(kMsgTreeAlreadySaved)); }

}  // namespace app
