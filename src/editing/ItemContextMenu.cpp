/*
 * Turns the fixed entry table into a popup menu, dropping commands according to the document's
 * editability and whether an item is copied.
 */
#include "editing/ItemContextMenu.h"

#include "editing/ItemCommandIds.h"

namespace editing {

QMenu* BuildItemContextMenu(bool editableDocument, bool itemCopied, QWidget* parent,
                            bool offersNew) {
    // A non-null parent deletes the menu with itself; with null, the caller must delete it.
    auto* menu = new QMenu(parent);
    menu->setSeparatorsCollapsible(false);
    for (const MenuEntry& entry : kItemMenuEntries) {
        if (entry.command == 0) {
            menu->addSeparator();
            continue;
        }
        const bool editsDocument = entry.command == ID_ITEM_NEW ||
                                   entry.command == ID_ITEM_DELETE ||
                                   entry.command == ID_ITEM_CUT || entry.command == ID_ITEM_PASTE;
        // This exempts New alone: in an uneditable document, cut, paste and delete still drop out,
        // even while an item is copied.
        const bool offered = offersNew && entry.command == ID_ITEM_NEW;
        if (editsDocument && !editableDocument && !offered) continue;
        if (entry.command == ID_ITEM_PASTE && !itemCopied) continue;
        QAction* action = menu->addAction(QString::fromUtf8(entry.text));
        action->setData(entry.command);
    }
    return menu;
}

}  // namespace editing
