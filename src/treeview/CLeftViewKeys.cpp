// The keyboard on the tree: Enter opens the selected item as a click on its
// caption does, F2 opens its properties, Delete deletes it where its context
// menu offers that, F5 refreshes it; Ctrl+C, Ctrl+X and Ctrl+V copy, cut and
// paste items, Ctrl+Z takes the last edit back and Ctrl+D adds the page the
// browser shows to a favourites folder. In the window these keys reach the
// same commands through the 编辑 menu while the tree is the active pane.
// Every other key keeps the tree's own meaning.
#include <QKeyEvent>
#include <exception>

#include "treedoc/ItemResolution.h"
#include "treeview/CLeftView.h"

void CLeftView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        OnCopyItem();
    } else if (event->matches(QKeySequence::Cut)) {
        OnCutItem();
    } else if (event->matches(QKeySequence::Paste)) {
        if (CanPaste()) OnPasteItem();
    } else if (event->matches(QKeySequence::Undo)) {
        OnUndo();
    } else if (event->key() == Qt::Key_F5 && event->modifiers() == Qt::NoModifier) {
        OnRefresh();
    } else if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
        OnAddPageToFavourites();
    } else {
        KeyOnSelectedItem(event);
        return;
    }
    event->accept();
}

void CLeftView::KeyOnSelectedItem(QKeyEvent* event) {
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
                if (InEditableDocument(item)) OnRemoveItem();  // only where its menu offers it
                event->accept();
                return;
            default:
                break;
        }
    }
    QTreeWidget::keyPressEvent(event);
}
