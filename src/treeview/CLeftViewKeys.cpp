// The keyboard on the tree: Enter opens the selected item as a click on its
// caption does, F2 opens its properties, Delete deletes it where its context
// menu offers that. Every other key keeps the tree's own meaning.
#include <QKeyEvent>
#include <exception>

#include "treedoc/ItemResolution.h"
#include "treeview/CLeftView.h"

namespace {

// Delete is offered only for items of an editable document.
bool MayDelete(QTreeWidgetItem* item) {
    const dom::Node node = CLeftView::ItemNode(item);
    if (!node) return false;
    try {
        std::string type, base;
        return treedoc::GetItemDocumentInfo(node, type, base);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void CLeftView::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* item = currentItem();
    const bool selected = item && item->isSelected();
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (selected && plain) {
        switch (event->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                scrollToItem(item);
                OnItemClick(LabelRect(item).center());
                event->accept();
                return;
            case Qt::Key_F2:
                OnItemProperties();
                event->accept();
                return;
            case Qt::Key_Delete:
                if (MayDelete(item)) OnRemoveItem();
                event->accept();
                return;
            default:
                break;
        }
    }
    QTreeWidget::keyPressEvent(event);
}
