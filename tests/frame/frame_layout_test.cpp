// The main window's menus, accelerators, toolbar, address bar, status bar
// and panes, against the tables the program is built to.

#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>

#include "FrameFixture.h"
#include "editing/ItemContextMenu.h"
#include "frame/CAddressBar.h"
#include "frame/CBrowserTabs.h"
#include "treeview/CLeftView.h"

namespace {

using namespace frametest;
using testsupport::Pump;
using testsupport::WaitUntil;

// One row per menu entry, in order: the menu, the submenu (if any), the
// command (0 for a separator), its text, status prompt, tooltip, and
// whether it carries a check mark.
struct MenuRowCase {
    const char* menu;
    const char* submenu;
    int id;
    // The text as the action holds it: the ampersand marks the access key, and what follows a tab
    // is the key hint drawn at the right. "新建\tCtrl+N(&N)" must match to the character, so moving
    // the tab or the bracket fails the row.
    const char* text;
    const char* statusTip;
    // Holds a tooltip only for entries that also have a status prompt. ActualRows gives "" for the
    // others, so a tooltip written into a row with an empty statusTip can't match.
    const char* toolTip;
    bool checkable;
};

const MenuRowCase kMenuRows[] = {
    {"文件(&F)", "", 57600, "新建(&N)\tCtrl+N", "创建新文档", "新建", false},
    {"文件(&F)", "", 57601, "打开(&O)...\tCtrl+O", "打开现有文档", "打开", false},
    {"文件(&F)", "", 57603, "保存(&S)\tCtrl+S", "保存活动文档", "保存", false},
    {"文件(&F)", "", 0, "", "", "", false},
    // The tabs' commands; their keys are the window's, not the table's.
    {"文件(&F)", "", 32850, "新建页签(&T)\tCtrl+T", "打开一个显示主页的新页签", "新建页签", false},
    {"文件(&F)", "", 32851, "关闭页签(&W)\tCtrl+W", "关闭当前页签", "关闭页签", false},
    {"文件(&F)", "", 32852, "重新打开关闭的页签(&U)\tCtrl+Shift+T", "重新打开最近关闭的页签",
     "重新打开页签", false},
    {"文件(&F)", "", 0, "", "", "", false},
    {"文件(&F)", "", 32840, "订阅(&B)...", "订阅一个新闻源，放进新闻订阅", "订阅", false},
    {"文件(&F)", "导入(&I)", 32841, "订阅列表(OPML)到新闻订阅(&N)...", "", "", false},
    {"文件(&F)", "导入(&I)", 32842, "订阅列表(OPML)为新收藏夹(&F)...", "", "", false},
    {"文件(&F)", "导入(&I)", 32843, "浏览器书签(&B)...", "", "", false},
    {"文件(&F)", "导出(&E)", 32844, "全部订阅为 OPML(&O)...", "", "", false},
    {"文件(&F)", "导出(&E)", 32845, "当前收藏夹为书签文件(&B)...", "", "", false},
    {"文件(&F)", "", 0, "", "", "", false},
    {"文件(&F)", "", 57607, "打印(&P)...\tCtrl+P", "", "", false},
    {"文件(&F)", "", 57606, "打印设置(&R)...", "", "", false},
    {"文件(&F)", "", 32821, "属性...", "", "", false},
    {"文件(&F)", "", 0, "", "", "", false},
    {"文件(&F)", "", 57665, "退出(&X)", "退出应用程序；提示保存文档", "退出", false},
    {"编辑(&E)", "", 57643, "撤消(&U)\tCtrl+Z", "撤消上一操作", "撤消", false},
    {"编辑(&E)", "", 57644, "重做(&Y)\tCtrl+Y", "恢复上次撤消的操作", "重做", false},
    {"编辑(&E)", "", 0, "", "", "", false},
    {"编辑(&E)", "", 57635, "剪切(&T)\tCtrl+X", "剪切选定内容并将其放到剪贴板上", "剪切", false},
    {"编辑(&E)", "", 57634, "复制(&C)\tCtrl+C", "复制选定内容并将其放到剪贴板上", "复制", false},
    {"编辑(&E)", "", 57637, "粘贴(&P)\tCtrl+V", "插入剪贴板内容", "粘贴", false},
    {"编辑(&E)", "", 0, "", "", "", false},
    {"编辑(&E)", "", 57642, "全选(&A)\tCtrl+A", "选定整个文档", "全选", false},
    {"编辑(&E)", "", 57636, "查找(&F)\tCtrl+F", "查找指定的文本", "查找", false},
    {"查看(&V)", "", 32795, "导航栏(&N)", "", "", true},
    {"查看(&V)", "", 59392, "工具栏(&T)", "显示或隐藏工具栏", "切换工具栏", true},
    {"查看(&V)", "", 59393, "状态栏(&S)", "显示或隐藏状态栏", "切换状态栏", true},
    {"查看(&V)", "", 0, "", "", "", false},
    {"查看(&V)", "", 32794, "主页(&H)", "", "", false},
    {"查看(&V)", "", 32789, "后退(&B)", "", "", false},
    {"查看(&V)", "", 32796, "前进(&F)", "", "", false},
    {"查看(&V)", "", 32853, "历史记录(&I)...\tCtrl+H", "显示访问过的网页", "历史记录", false},
    {"查看(&V)", "", 0, "", "", "", false},
    {"查看(&V)", "", 32792, "刷新(&R)", "", "", false},
    {"查看(&V)", "", 32793, "停止(&S)", "", "", false},
    {"查看(&V)", "", 0, "", "", "", false},
    {"查看(&V)", "字体", 32801, "最大(&G)", "", "", false},
    {"查看(&V)", "字体", 32802, "较大(&L)", "", "", false},
    {"查看(&V)", "字体", 32803, "中等(&M)", "", "", false},
    {"查看(&V)", "字体", 32804, "较小(&S)", "", "", false},
    {"查看(&V)", "字体", 32805, "最小(&A)", "", "", false},
    {"查看(&V)", "", 32807, "源文件(&C)", "", "", false},
    // Added after the table's own rows.
    {"查看(&V)", "", 0, "", "", "", false},
    {"查看(&V)", "", 32830, "设为主页(&E)", "将当前网页设为主页", "设为主页", false},
    {"查看(&V)", "", 32831, "清除地址记录(&D)", "清除地址栏中输入过的地址", "清除地址记录", false},
    {"查看(&V)", "", 0, "", "", "", false},
    {"查看(&V)", "", 32854, "下载(&L)", "显示正在下载和下载过的文件", "下载", false},
    {"查看(&V)", "", 32855, "清除浏览数据(&K)...", "清除 Cookie、网站数据、缓存和浏览历史",
     "清除浏览数据", false},
    {"查看(&V)", "", 32832, "网站权限(&P)...", "查看或撤销记住的网站权限", "网站权限", false},
    {"帮助(&H)", "", 32824, "软件主页(&H)", "", "", false},
    {"帮助(&H)", "", 57664, "关于 Vantiro(&A)...", "显示程序信息、版本号和版权", "关于", false},
};

// The accelerator table, complete.
const std::pair<const char*, int> kAccelerators[] = {
    {"Ctrl+N", 57600},    {"Ctrl+O", 57601},   {"Ctrl+S", 57603},    {"Ctrl+Z", 57643},
    {"Ctrl+X", 57635},    {"Ctrl+C", 57634},   {"Ctrl+V", 57637},    {"Alt+Backspace", 57643},
    {"Shift+Del", 57635}, {"Ctrl+Ins", 57634}, {"Shift+Ins", 57637}, {"F6", 57680},
    {"Shift+F6", 57681},  {"Ctrl+H", 32853},
};

class FrameLayout : public FrameTest {
protected:
    // Builds the window with no settings text, so every test here starts from the default layout:
    // both bars shown and an empty address history.
    void SetUp() override { MakeFrame(); }
};

// Flattens the menu bar into rows like the table's.
std::vector<MenuRowCase> ActualRows(QMenuBar* bar, std::vector<std::string>& storage) {
    std::vector<MenuRowCase> rows;
    // The rows keep bare pointers into these strings. If the vector grew, its strings would move
    // and the pointers to short ones, held inside the string object itself, would dangle. The
    // table's 47 rows need at most three strings each plus the menu titles, under 150 in all, so
    // 1000 leaves ample room; raise it should the menus ever come near that.
    storage.reserve(1000);
    // Copies the text into the caller's storage and returns a pointer that stays good as long as
    // that vector lives and doesn't reallocate. The rows can therefore be used after ActualRows
    // has returned.
    auto keep = [&](const QString& s) {
        storage.push_back(s.toStdString());
        return storage.back().c_str();
    };
    for (QAction* top : bar->actions()) {
        QMenu* menu = top->menu();
        if (!menu) continue;
        const char* title = keep(menu->title());
        for (QAction* a : menu->actions()) {
            // An entry that opens a submenu is replaced by that submenu's entries, in place, which
            // keeps the order of the table. Only one level is followed: a menu inside a submenu
            // would come out as a plain row.
            if (a->menu()) {
                const char* sub = keep(a->menu()->title());
                for (QAction* s : a->menu()->actions()) {
                    // QAction::toolTip() falls back to the entry's own text when no tooltip was
                    // set, so it can't tell whether there is one. The status prompt decides
                    // instead: an entry without a prompt is recorded with "" and not with a
                    // tooltip Qt made up from its text.
                    const bool hasTip = !s->statusTip().isEmpty();
                    rows.push_back({title, sub, s->data().toInt(), keep(s->text()), keep(s->statusTip()),
                                    hasTip ? keep(s->toolTip()) : "", s->isCheckable()});
                }
            } else if (a->isSeparator()) {
                // Separators get fixed values, with command 0 and empty strings, whatever text or
                // data the action might carry.
                rows.push_back({title, "", 0, "", "", "", false});
            } else {
                // The same rule as for submenu entries: "后退(&B)" has no prompt, so its row gets ""
                // although toolTip() would return its caption.
                const bool hasTip = !a->statusTip().isEmpty();
                rows.push_back({title, "", a->data().toInt(), keep(a->text()), keep(a->statusTip()),
                                hasTip ? keep(a->toolTip()) : "", a->isCheckable()});
            }
        }
    }
    return rows;
}

TEST_F(FrameLayout, MenusAndAcceleratorsAreThoseOfTheTables) {
    // Must outlive the rows, which point into it.
    std::vector<std::string> storage;
    const std::vector<MenuRowCase> actual = ActualRows(mainFrame->menuBar(), storage);
    // Fatal on purpose: the loop below indexes kMenuRows by the position in the actual list, and
    // one entry too many would read past the end of the table.
    ASSERT_EQ(actual.size(), std::size(kMenuRows));
    for (size_t i = 0; i < actual.size(); ++i) {
        const MenuRowCase& want = kMenuRows[i];
        const MenuRowCase& got = actual[i];
        SCOPED_TRACE(std::string("row ") + std::to_string(i) + ": " + want.text);
        // The fields are C strings from different places, so their characters are compared;
        // EXPECT_EQ would compare the pointers.
        EXPECT_STREQ(got.menu, want.menu);
        EXPECT_STREQ(got.submenu, want.submenu);
        EXPECT_EQ(got.id, want.id);
        EXPECT_STREQ(got.text, want.text);
        EXPECT_STREQ(got.statusTip, want.statusTip);
        EXPECT_STREQ(got.toolTip, want.toolTip);
        EXPECT_EQ(got.checkable, want.checkable);
    }

    // Every accelerator reaches its command, and no other key is bound: the
    // key hints in the texts (Ctrl+A, Ctrl+F, Ctrl+Y, Ctrl+P) are text only
    // here (Ctrl+F and Ctrl+P belong to the browser pane's keys).
    std::set<std::pair<std::string, int>> expected;
    for (const auto& [keys, id] : kAccelerators) {
        // Passing the table's spelling through QKeySequence gives both sides the same notation, so
        // the table may write a key in any form that Qt parses to the same sequence.
        expected.insert({QKeySequence(QString::fromLatin1(keys)).toString().toStdString(), id});
    }
    // Pairs of key and command, not a map by command, because one command may have several keys:
    // 57643 answers to both Ctrl+Z and Alt+Backspace.
    std::set<std::pair<std::string, int>> bound;
    // Looks at the actions added to the window itself, which is where the accelerators have to be
    // attached. One that sits only in a menu isn't seen here, and its key would be reported as
    // missing.
    for (QAction* a : mainFrame->actions()) {
        for (const QKeySequence& k : a->shortcuts()) {
            bound.insert({k.toString().toStdString(), a->data().toInt()});
        }
    }
    // Comparing whole sets checks both directions at once: a missing key and an extra one both
    // fail, and the order of the actions doesn't matter.
    EXPECT_EQ(bound, expected);
}

// What a menu entry shows of its text: the label with its mnemonic letter
// (the "&" taken out, "&&" a plain "&"), and the key hint after the tab.
struct ShownText {
    QString label, keys;
    int mnemonics = 0;        // "&X" in the label
    int mnemonicsInKeys = 0;  // "&X" in the key hint, drawn there as "(X)"
};

ShownText Shown(const QString& text) {
    ShownText shown;
    const qsizetype tab = text.indexOf(u'\t');
    auto strip = [](const QString& part, int& mnemonics) {
        QString out;
        for (qsizetype i = 0; i < part.size(); ++i) {
            if (part[i] == u'&' && i + 1 < part.size()) {
                if (part[i + 1] != u'&') ++mnemonics;
                ++i;
            }
            out += part[i];
        }
        return out;
    };
    shown.label = strip(tab < 0 ? text : text.left(tab), shown.mnemonics);
    shown.keys = tab < 0 ? QString() : strip(text.mid(tab + 1), shown.mnemonicsInKeys);
    return shown;
}

// "(N)" and the like: what a mnemonic in brackets shows.
int BracketedLetters(const QString& text) {
    static const QRegularExpression letter(QStringLiteral("\\([A-Z]\\)"));
    return static_cast<int>(text.count(letter));
}

// Every text of the menu bar, its submenus and the tree items' context menu
// shows at most one "(X)", and that one is the label's mnemonic: none is
// written after the key hint, none is a plain "(X)" that looks like a
// mnemonic and is not one.
TEST_F(FrameLayout, NoMenuTextShowsItsMnemonicTwiceOrBesideTheKey) {
    QStringList texts;
    std::function<void(QMenu*)> collect = [&](QMenu* menu) {
        texts << menu->title();
        for (QAction* a : menu->actions()) {
            if (a->menu()) {
                collect(a->menu());
            } else if (!a->isSeparator()) {
                texts << a->text();
            }
        }
    };
    for (QAction* top : mainFrame->menuBar()->actions()) {
        if (top->menu()) collect(top->menu());
    }
    std::unique_ptr<QMenu> itemMenu(editing::BuildItemContextMenu(true, true, nullptr));
    collect(itemMenu.get());
    ASSERT_GT(texts.size(), 40);

    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const ShownText shown = Shown(text);
        EXPECT_EQ(shown.mnemonicsInKeys, 0) << "a mnemonic after the key hint";
        EXPECT_LE(shown.mnemonics, 1);
        EXPECT_EQ(BracketedLetters(shown.label + shown.keys), BracketedLetters(shown.label));
        if (shown.mnemonics == 0) {
            EXPECT_EQ(BracketedLetters(shown.label), 0) << "a \"(X)\" that is no mnemonic";
        } else {
            // The letter the menu answers to is the one the label shows.
            static const QRegularExpression bracketed(QStringLiteral("\\(([A-Z])\\)"));
            const QRegularExpressionMatch match = bracketed.match(shown.label);
            if (match.hasMatch()) {
                EXPECT_EQ(QKeySequence::mnemonic(text),
                          QKeySequence(QStringLiteral("Alt+") + match.captured(1)));
            }
        }
    }
    // The key hints the table writes after their labels.
    for (const auto& [id, label, keys] :
         {std::tuple{57600, "新建(N)", "Ctrl+N"}, std::tuple{57601, "打开(O)...", "Ctrl+O"},
          std::tuple{57603, "保存(S)", "Ctrl+S"}}) {
        const ShownText shown = Shown(Action(id)->text());
        EXPECT_EQ(shown.label, QString::fromUtf8(label)) << id;
        EXPECT_EQ(shown.keys, QString::fromUtf8(keys)) << id;
    }
}

TEST_F(FrameLayout, MainToolbarHasItsSevenButtonsWithPicturesOfTheirOwn) {
    QToolBar* bar = mainFrame->MainToolBar();
    // In the order the buttons stand on the bar, since the loop matches them by index.
    const int ids[] = {57600, 32789, 32796, 32793, 32792, 32794, 32795};
    const QList<QAction*> actions = bar->actions();
    ASSERT_EQ(actions.size(), 7);
    std::vector<QImage> pictures;
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(ids[i]);
        // The button must be the frame's own action and not a copy, so that enabling, checking and
        // triggering are shared with the menu entry of the same number.
        EXPECT_EQ(actions[i], mainFrame->Action(ids[i]));
        const QPixmap pm = actions[i]->icon().pixmap(18, 18);
        // QIcon::pixmap() may return less than the size asked for, as it doesn't enlarge a
        // picture, so a smaller source image shows up here.
        EXPECT_EQ(pm.size(), QSize(18, 18));
        const QImage image = pm.toImage();
        // Each picture is compared with all earlier ones, which covers every pair of the seven;
        // QImage compares pixels, not identity.
        for (const QImage& other : pictures) EXPECT_NE(image, other) << "two buttons look alike";
        pictures.push_back(image);
        EXPECT_TRUE(bar->widgetForAction(actions[i])->isVisible());
    }
    EXPECT_EQ(bar->iconSize(), QSize(18, 18));

    // Only button 0 has a tooltip ("新建"); the others show none.
    auto hover = [&](int i) {
        // Sends the tooltip event straight to the button, as Qt does after the mouse has rested on
        // it, so the test needs neither a real pointer nor the delay.
        QWidget* button = bar->widgetForAction(actions[i]);
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 4), button->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(button, &help);
    };
    // The silent buttons come first. QToolTip is shared by the whole application, so after button
    // 0 its "新建" could still be showing and be taken for theirs.
    for (int i = 1; i < 7; ++i) {
        hover(i);
        EXPECT_FALSE(QToolTip::isVisible()) << ids[i];
        EXPECT_EQ(QToolTip::text(), QString()) << ids[i];
    }
    hover(0);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("新建"));
    // Leaves no tooltip behind for a later test in the same process.
    QToolTip::hideText();
}

TEST_F(FrameLayout, AddressBarFillsItsRowUpToTheGoButton) {
    frame::CAddressBar* bar = mainFrame->AddressBar();
    EXPECT_EQ(bar->Label()->text(), QStringLiteral("地址:"));
    QComboBox* box = mainFrame->AddressBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->count(), 0);
    EXPECT_EQ(box->currentText(), QString());
    QToolButton* go = bar->GoButton();
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->defaultAction(), mainFrame->Action(1));
    EXPECT_EQ(mainFrame->Action(1)->toolTip(), QStringLiteral("Go"));
    // A lighter picture while the mouse is over it.
    const QIcon icon = go->icon();
    // Qt draws an auto-raised tool button in Active mode while the mouse is over it. Without a
    // picture of its own for that mode, QIcon would hand out the normal one and both images would
    // be equal.
    EXPECT_NE(icon.pixmap(18, 18, QIcon::Normal).toImage(), icon.pixmap(18, 18, QIcon::Active).toImage());

    // Both bars in one row, the address bar after the main toolbar.
    QToolBar* main = mainFrame->MainToolBar();
    EXPECT_EQ(mainFrame->toolBarArea(main), Qt::TopToolBarArea);
    EXPECT_EQ(mainFrame->toolBarArea(bar), Qt::TopToolBarArea);
    EXPECT_FALSE(mainFrame->toolBarBreak(bar));

    std::map<int, int> boxWidths;  // window width -> address box width
    // Goes up to 1500 and then back to 800, so the last round shows that the box also shrinks. The
    // widths are kept by window width because they are compared in another order than they were
    // measured.
    for (int width : {700, 1000, 1500, 800}) {
        SCOPED_TRACE(width);
        mainFrame->resize(width, 600);
        ASSERT_TRUE(WaitUntil([&] { return mainFrame->width() == width; }, 5000));
        Pump(50);
        EXPECT_EQ(main->geometry().top(), bar->geometry().top());
        EXPECT_LT(main->geometry().right(), bar->geometry().left());
        // The box and the button may have different parents, so their edges are compared in window
        // coordinates. This point is the first pixel right of the box, which makes a gap of 0 mean
        // that they touch.
        const int boxRight = box->mapTo(mainFrame.get(), QPoint(box->width(), 0)).x();
        const int goLeft = go->mapTo(mainFrame.get(), QPoint(0, 0)).x();
        EXPECT_GE(goLeft, boxRight);
        EXPECT_LE(goLeft - boxRight, 8) << "room left between the address box and Go";
        const int goRight = go->mapTo(mainFrame.get(), QPoint(go->width(), 0)).x();
        // Up to 24 pixels are allowed for margins: in a window 700 wide the button has to end at
        // 676 or beyond.
        EXPECT_GE(goRight, mainFrame->width() - 24) << "the bar does not reach the window's edge";
        boxWidths[width] = box->width();
    }
    // Widening and narrowing the window widens and narrows the box.
    EXPECT_LT(boxWidths[700], boxWidths[800]);
    EXPECT_LT(boxWidths[800], boxWidths[1000]);
    EXPECT_LT(boxWidths[1000], boxWidths[1500]);
}

TEST_F(FrameLayout, StatusBarShowsIdleTextStatusTextsPromptsAndKeyPanes) {
    EXPECT_EQ(mainFrame->MessagePaneText(), QStringLiteral("查看内容请从导航栏中开始"));
    const int ids[] = {59137, 59138, 59139};
    const char* texts[] = {"CAP", "NUM", "SCRL"};
    // Starts below 0 so that a first pane at x = 0 still passes; after that each pane has to lie
    // strictly to the right of the one before.
    int lastX = -1;
    for (int i = 0; i < 3; ++i) {
        QLabel* pane = mainFrame->IndicatorPane(ids[i]);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->text(), QString::fromLatin1(texts[i]));
        EXPECT_TRUE(pane->isVisible());
        EXPECT_GT(pane->x(), lastX) << "panes out of order";
        lastX = pane->x();
    }

    mainFrame->SetStatusText(QStringLiteral("正在下载 http://127.0.0.1/feed"));
    EXPECT_EQ(mainFrame->MessagePaneText(), QStringLiteral("正在下载 http://127.0.0.1/feed"));
    // A menu prompt replaces it, and when the prompt goes the idle text is back.
    QStatusTipEvent prompt(QStringLiteral("创建新文档"));
    // Goes to the window directly, the way Qt reports the prompt of the menu entry under the
    // mouse.
    QApplication::sendEvent(mainFrame.get(), &prompt);
    EXPECT_EQ(mainFrame->MessagePaneText(), QStringLiteral("创建新文档"));
    // An empty tip is what Qt sends when the highlight leaves an entry. The braces matter: with
    // round ones the line would declare a function named none.
    QStatusTipEvent none{QString()};
    QApplication::sendEvent(mainFrame.get(), &none);
    // The download text set before the prompt isn't restored; a prompt that ends leads to the idle
    // text, whatever was there before it.
    EXPECT_EQ(mainFrame->MessagePaneText(), QStringLiteral("查看内容请从导航栏中开始"));

    // The tree asks for status texts through its signal.
    emit mainFrame->LeftView()->statusTextRequested(QStringLiteral("正在下载 x"));
    EXPECT_EQ(mainFrame->MessagePaneText(), QStringLiteral("正在下载 x"));
    // The browser's link under the mouse shows there, and leaves an empty
    // pane behind, not the idle text.
    emit Browser()->statusTextChanged(QStringLiteral("http://127.0.0.1/link"));
    EXPECT_EQ(mainFrame->MessagePaneText(), QStringLiteral("http://127.0.0.1/link"));
    emit Browser()->statusTextChanged(QString());
    EXPECT_EQ(mainFrame->MessagePaneText(), QString());

    // An empty status text (a tree-document download starting) empties the
    // pane, and a prompt shown after it still gives the idle text back.
    emit mainFrame->LeftView()->statusTextRequested(QStringLiteral("正在下载 y"));
    emit mainFrame->LeftView()->statusTextRequested(QString());
    EXPECT_EQ(mainFrame->MessagePaneText(), QString());
    QStatusTipEvent again(QStringLiteral("打开现有文档"));
    QApplication::sendEvent(mainFrame.get(), &again);
    EXPECT_EQ(mainFrame->MessagePaneText(), QStringLiteral("打开现有文档"));
    // The same event object can be sent again, since sendEvent neither takes nor deletes it.
    QApplication::sendEvent(mainFrame.get(), &none);
    EXPECT_EQ(mainFrame->MessagePaneText(), QStringLiteral("查看内容请从导航栏中开始"));
}

TEST_F(FrameLayout, NavigationPaneToggleGivesBackItsStartingWidth) {
    QSplitter* splitter = mainFrame->Splitter();
    QAction* toggle = Action(32795);
    auto* button = qobject_cast<QToolButton*>(mainFrame->MainToolBar()->widgetForAction(toggle));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(splitter->widget(0), mainFrame->LeftView());
    // The browser pane is the tabs around the current view.
    EXPECT_EQ(splitter->widget(1), mainFrame->Tabs());
    EXPECT_TRUE(mainFrame->Tabs()->isAncestorOf(Browser()));
    const int startWidth = mainFrame->DefaultTreePaneWidth();
    EXPECT_EQ(splitter->sizes().value(0), startWidth);
    EXPECT_TRUE(mainFrame->NavigationBarShown());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_TRUE(button->isChecked());

    struct Step {
        const char* name;
        int dragTo;  // the user drags the splitter first (0: no drag)
        bool shownAfter;
        bool startWidthAfter;  // else 0
    };
    const Step steps[] = {
        {"hide", 0, false, false},
        {"show again", 0, true, true},
        {"hide after a drag", 350, false, false},
        {"show: the starting width again, not the dragged one", 0, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.dragTo) {
            splitter->setSizes({s.dragTo, splitter->width() - s.dragTo});
            ASSERT_EQ(splitter->sizes().value(0), s.dragTo);
        }
        toggle->trigger();
        Pump(20);
        EXPECT_EQ(mainFrame->NavigationBarShown(), s.shownAfter);
        EXPECT_EQ(splitter->sizes().value(0), s.startWidthAfter ? startWidth : 0);
        EXPECT_EQ(toggle->isChecked(), s.shownAfter);
        EXPECT_EQ(button->isChecked(), s.shownAfter);
        EXPECT_TRUE(toggle->isEnabled());
    }
    // The tree is kept while hidden, never made anew.
    EXPECT_EQ(splitter->widget(0), mainFrame->LeftView());
}

TEST_F(FrameLayout, ToolbarAndStatusBarCommandsHideOnlyTheirBar) {
    QAction* toolbar = Action(59392);
    QAction* statusbar = Action(59393);
    EXPECT_TRUE(toolbar->isChecked());
    EXPECT_TRUE(statusbar->isChecked());

    toolbar->trigger();
    EXPECT_FALSE(mainFrame->MainToolBar()->isVisible());
    // The address bar is a toolbar of its own in the same row, and it must stay when the main one
    // is hidden.
    EXPECT_TRUE(mainFrame->AddressBar()->isVisible());
    EXPECT_FALSE(toolbar->isChecked());
    toolbar->trigger();
    EXPECT_TRUE(mainFrame->MainToolBar()->isVisible());
    EXPECT_TRUE(toolbar->isChecked());

    statusbar->trigger();
    EXPECT_FALSE(mainFrame->statusBar()->isVisible());
    EXPECT_FALSE(statusbar->isChecked());
    statusbar->trigger();
    EXPECT_TRUE(mainFrame->statusBar()->isVisible());
    EXPECT_TRUE(statusbar->isChecked());
}

TEST_F(FrameLayout, CaptionBeforeAnyPageIsTheUntitledDocuments) {
    // The spaces around the dash belong to this caption alone; once a page titled P has loaded,
    // the navigation tests expect "P-Vantiro" without them.
    EXPECT_EQ(mainFrame->windowTitle(), QStringLiteral("无标题 - Vantiro"));
}

}  // namespace
