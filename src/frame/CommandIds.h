#pragma once
// The command ids of the menu, the toolbars and the accelerators. Each is the
// identity of one QAction of the main frame (CMainFrame::Action).

namespace frame {

enum CommandId : int {
    ID_GO = 1,  // address bar: Go, and Enter in the address box
    ID_GO_BACK = 32789,
    ID_VIEW_REFRESH = 32792,
    ID_VIEW_STOP = 32793,
    ID_GO_HOME = 32794,
    ID_VIEW_NAVIGATION_BAR = 32795,
    ID_GO_FORWARD = 32796,
    ID_TEXT_LARGEST = 32801,
    ID_TEXT_LARGER = 32802,
    ID_TEXT_MEDIUM = 32803,
    ID_TEXT_SMALLER = 32804,
    ID_TEXT_SMALLEST = 32805,
    ID_VIEW_SOURCE = 32807,
    ID_FILE_PROPERTIES = 32821,
    ID_HELP_SOFTWARE_HOME = 32824,
    ID_SET_HOME_PAGE = 32830,     // the page shown becomes the home page
    ID_CLEAR_TYPED_URLS = 32831,  // forget the typed addresses
    ID_SITE_PERMISSIONS = 32832,  // the remembered answers of the permission bar
    // Subscribing, importing and exporting (handled by the navigation tree).
    ID_FILE_SUBSCRIBE = 32840,
    ID_IMPORT_OPML_NEWS = 32841,
    ID_IMPORT_OPML_FAV = 32842,
    ID_IMPORT_BOOKMARKS = 32843,
    ID_EXPORT_OPML = 32844,
    ID_EXPORT_BOOKMARKS = 32845,
    ID_VIEW_HISTORY = 32853,  // the 历史记录 window
    // Tabs of the browser pane.
    ID_NEW_TAB = 32850,
    ID_CLOSE_TAB = 32851,
    ID_REOPEN_TAB = 32852,
    // Downloads and what browsing leaves behind.
    ID_VIEW_DOWNLOADS = 32854,
    ID_CLEAR_BROWSING_DATA = 32855,
    ID_FILE_NEW = 57600,
    ID_FILE_OPEN = 57601,
    ID_FILE_SAVE = 57603,
    ID_FILE_PAGE_SETUP = 57606,
    ID_FILE_PRINT = 57607,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
    ID_APP_ABOUT = 57664,
    ID_APP_EXIT = 57665,
    ID_NEXT_PANE = 57680,
    ID_PREV_PANE = 57681,
    ID_VIEW_TOOLBAR = 59392,
    ID_VIEW_STATUS_BAR = 59393,
};

// Ids of the status bar's key-state panes.
enum IndicatorId : int {
    ID_INDICATOR_CAPS = 59137,
    ID_INDICATOR_NUM = 59138,
    ID_INDICATOR_SCRL = 59139,
};

}  // namespace frame
