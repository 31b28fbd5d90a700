// The item properties dialog, run through the modal seam as the commands run it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <optional>

#include "editing/CDlgTreePro.h"
#include "support/RecordingModalUi.h"
#include "support/WindowActivation.h"

namespace {

using testsupport::RecordingModalUi;

// Controls are found by object name, a prefix plus a number. In these tests 1000 is the title,
// 1001 the address, 1002 the file name and 1003 the feed. An unknown number gives null, which the
// callers do not check.
QLineEdit* Line(QDialog& d, int id) {
    return d.findChild<QLineEdit*>(QStringLiteral("edit%1").arg(id));
}
// The description is a QPlainTextEdit, so Line(d, 1004) would find nothing.
QPlainTextEdit* Desc(QDialog& d) { return d.findChild<QPlainTextEdit*>("edit1004"); }
QRadioButton* Radio(QDialog& d, int id) {
    return d.findChild<QRadioButton*>(QStringLiteral("radio%1").arg(id));
}
QPushButton* Button(QDialog& d, int id) {
    return d.findChild<QPushButton*>(QStringLiteral("button%1").arg(id));
}
// The cast is unchecked. It holds because the answers receive the very CDlgTreePro whose DoModal
// is running.
CDlgTreePro& Dlg(QDialog& d) { return static_cast<CDlgTreePro&>(d); }

// sendEvent delivers at once and does not take ownership, so the events can live on the stack and
// their effect is visible when this returns.
void SendKey(QWidget* target, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// The cases fill this by position, so the order of the members matters. An empty {} means a new
// item with no text that can be saved.
struct Filled {
    std::string title, href, fileName, rss, desc, docLocation;
    bool canSave = true;
};

// Runs a dialog filled from `fields` with one answer; returns what DoModal returned.
int RunFilled(RecordingModalUi& ui, CDlgTreePro& dlg, const Filled& fields,
              std::function<int(QDialog&)> answer) {
    dlg.m_strTitle = fields.title;
    dlg.m_strHref = fields.href;
    dlg.m_strFileName = fields.fileName;
    dlg.m_strRss = fields.rss;
    dlg.m_strDesc = fields.desc;
    dlg.m_strDocLocation = fields.docLocation;
    dlg.m_bCanSave = fields.canSave;
    // The answer is queued before DoModal, because DoModal returns only after the answer has run.
    // The fields above must be set by then as well, since the dialog shows them on opening.
    ui.dialogAnswers.push_back(std::move(answer));
    return dlg.DoModal();
}

// Clicking a disabled button does nothing, and a refused OK leaves the dialog open. In both cases
// the result stays other than Accepted, which is how the tests tell them from a real ending.
int ClickOk(QDialog& d) {
    Button(d, 1)->click();
    return d.result();
}

// ---------------------------------------------------------------------------
// How the dialog opens: caption, checked storage mode, enabled controls.

struct OpeningCase {
    // Also becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    Filled fields;
    QString caption;
    // The number of the storage button that is checked: 1005 current position, 1006 as a child,
    // 1007 separate file.
    int checkedRadio;
    bool fileNameEnabled;
    bool asChildEnabled;
    bool okEnabled;
};

// Without this GoogleTest would describe a failing case by the raw bytes of the struct.
void PrintTo(const OpeningCase& c, std::ostream* os) { *os << c.name; }

class DialogOpening : public ::testing::TestWithParam<OpeningCase> {};

TEST_P(DialogOpening, ShowsFieldsAndEnablesByTheRules) {
    const OpeningCase& c = GetParam();
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    // Optionals tell "the answer never ran" from an empty text or a false flag.
    std::optional<QString> title, href, file, rss, desc, caption;
    std::optional<bool> fileEnabled, asChildEnabled, okEnabled;
    // Stays 0 if no storage button is checked, which matches none of the cases.
    int checked = 0;
    RunFilled(ui, dlg, c.fields, [&](QDialog& d) {
        title = Line(d, 1000)->text();
        href = Line(d, 1001)->text();
        file = Line(d, 1002)->text();
        rss = Line(d, 1003)->text();
        desc = Desc(d)->toPlainText();
        caption = d.windowTitle();
        fileEnabled = Line(d, 1002)->isEnabled();
        asChildEnabled = Radio(d, 1006)->isEnabled();
        okEnabled = Button(d, 1)->isEnabled();
        for (int id : {1005, 1006, 1007}) {
            if (Radio(d, id)->isChecked()) checked = id;
        }
        return QDialog::Rejected;
    });
    // One check covers all the optionals, because the same lambda sets them together. It has to
    // come before they are dereferenced.
    ASSERT_TRUE(caption.has_value()) << "the dialog was not run";
    EXPECT_EQ(*caption, c.caption);
    EXPECT_EQ(*title, QString::fromStdString(c.fields.title));
    EXPECT_EQ(*href, QString::fromStdString(c.fields.href));
    EXPECT_EQ(*file, QString::fromStdString(c.fields.fileName));
    EXPECT_EQ(*rss, QString::fromStdString(c.fields.rss));
    EXPECT_EQ(*desc, QString::fromStdString(c.fields.desc));
    EXPECT_EQ(checked, c.checkedRadio);
    EXPECT_EQ(*fileEnabled, c.fileNameEnabled);
    EXPECT_EQ(*asChildEnabled, c.asChildEnabled);
    EXPECT_EQ(*okEnabled, c.okEnabled);
    // The mode stays at its default even in the case that opens with 1007 checked: the checked
    // button on opening does not by itself change the member.
    EXPECT_EQ(dlg.m_nSaveMode, SAVE_AT_POSITION);
}

const char* const kLocation = "file:///data/fav/links.xml";

// The two rows without any text are captioned as new items, although they have a location; the
// others show the location. A file name checks 1007 and enables its box, a feed address disables
// 1006, and canSave set to false disables OK. A feed entry keeps 1006 enabled because its own feed
// field is empty: the feed's address is in docLocation.
INSTANTIATE_TEST_SUITE_P(
    Rules, DialogOpening,
    ::testing::Values(OpeningCase{"NewItem",
                                  {"", "", "", "", "", kLocation, true},
                                  QString::fromUtf8("新建一个项目"),
                                  1005,
                                  false,
                                  true,
                                  true},
                      OpeningCase{"ExistingItemShowsItsDocument",
                                  {"链接", "http://a.example/", "", "", "说明", kLocation, true},
                                  QString::fromUtf8(kLocation),
                                  1005,
                                  false,
                                  true,
                                  true},
                      OpeningCase{"WithFileNameChecksSeparateFile",
                                  {"Links", "", "/fav/Links.xml", "", "", kLocation, true},
                                  QString::fromUtf8(kLocation),
                                  1007,
                                  true,
                                  true,
                                  true},
                      OpeningCase{"WithFeedDisablesAsChild",
                                  {"新闻", "", "", "http://feeds.example/rss", "", kLocation, true},
                                  QString::fromUtf8(kLocation),
                                  1005,
                                  false,
                                  false,
                                  true},
                      OpeningCase{"FeedEntryIsReadOnlyAndCaptionedWithTheFeed",
                                  {"条目", "http://news.example/1", "", "", "正文",
                                   "http://feeds.example/rss", false},
                                  QString::fromUtf8("http://feeds.example/rss"),
                                  1005,
                                  false,
                                  true,
                                  false},
                      OpeningCase{"NotEditableNewItemStillSaysNew",
                                  {"", "", "", "", "", kLocation, false},
                                  QString::fromUtf8("新建一个项目"),
                                  1005,
                                  false,
                                  true,
                                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The storage-mode buttons and the one-time file-name proposal.

struct ProposalCase {
    const char* name;
    std::string typedTitle;
    std::function<void(QDialog&)> actions;  // after typing the title
    // What the file name box shows after the actions and before OK; the same text is expected in
    // m_strFileName afterwards.
    QString expectedBox;
    bool boxEnabled;
    int expectedMode;
};

void PrintTo(const ProposalCase& c, std::ostream* os) { *os << c.name; }

class FileNameProposal : public ::testing::TestWithParam<ProposalCase> {};

// The title is typed before the actions run, because a proposal is made from the title as it
// stands at the click on 1007.
TEST_P(FileNameProposal, FollowsTheButtons) {
    const ProposalCase& c = GetParam();
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    QString box;
    bool enabled = false;
    const int result = RunFilled(ui, dlg, {}, [&](QDialog& d) {
        Line(d, 1000)->setText(QString::fromStdString(c.typedTitle));
        c.actions(d);
        // The box is read before the title is repaired and OK clicked, so it shows what the
        // buttons alone did.
        box = Line(d, 1002)->text();
        enabled = Line(d, 1002)->isEnabled();
        // OK refuses an empty title. Filling it this late lets the dialog end without influencing
        // the proposal that was made from the empty title.
        if (Line(d, 1000)->text().isEmpty()) Line(d, 1000)->setText("t");
        return ClickOk(d);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(box, c.expectedBox);
    EXPECT_EQ(enabled, c.boxEnabled);
    EXPECT_EQ(dlg.m_strFileName, c.expectedBox.toStdString());
    EXPECT_EQ(dlg.m_nSaveMode, c.expectedMode);
}

// click() behaves like a user's click and emits the clicked signal, which setChecked would not.
void Click(QDialog& d, int id) { Radio(d, id)->click(); }

// A proposal is /fav/, the title and .xml: "Links" gives /fav/Links.xml, and a space or Chinese
// text passes unchanged. An empty title gives a name that asks the user to enter one.
INSTANTIATE_TEST_SUITE_P(
    Rules, FileNameProposal,
    ::testing::Values(
        ProposalCase{"TitleGivesTheName", "Links", [](QDialog& d) { Click(d, 1007); },
                     "/fav/Links.xml", true, SAVE_AS_FILE},
        ProposalCase{"ChineseTitleWithSpace", "新闻 链接", [](QDialog& d) { Click(d, 1007); },
                     QString::fromUtf8("/fav/新闻 链接.xml"), true, SAVE_AS_FILE},
        ProposalCase{"EmptyTitleAsksForAName", "", [](QDialog& d) { Click(d, 1007); },
                     QString::fromUtf8("/fav/请输入文件名.xml"), true, SAVE_AS_FILE},
        ProposalCase{"BackToPositionKeepsTheProposal", "Links",
                     [](QDialog& d) {
                         // Leaving 1007 disables the box but keeps its text, and OK still returns
                         // that text although the mode is no longer SAVE_AS_FILE.
                         Click(d, 1007);
                         Click(d, 1005);
                     },
                     "/fav/Links.xml", false, SAVE_AT_POSITION},
        ProposalCase{"AsChildKeepsTheProposal", "Links",
                     [](QDialog& d) {
                         Click(d, 1007);
                         Click(d, 1006);
                     },
                     "/fav/Links.xml", false, SAVE_AS_CHILD},
        ProposalCase{"ProposedOnlyOnce", "Links",
                     [](QDialog& d) {
                         // This click uses up the one proposal. The second click on 1007 must
                         // therefore leave /fav/mine.xml alone instead of making /fav/Other.xml
                         // from the new title.
                         Click(d, 1007);
                         Line(d, 1000)->setText("Other");
                         Line(d, 1002)->setText("/fav/mine.xml");
                         Click(d, 1005);
                         Click(d, 1007);
                     },
                     "/fav/mine.xml", true, SAVE_AS_FILE},
        ProposalCase{"ClearedBoxIsNotRefilled", "Links",
                     [](QDialog& d) {
                         Click(d, 1007);
                         // An empty box is not a sign that no proposal was made yet. A user who
                         // cleared it gets it back empty, and OK accepts that.
                         Line(d, 1002)->clear();
                         Click(d, 1006);
                         Click(d, 1007);
                     },
                     "", true, SAVE_AS_FILE},
        ProposalCase{"NoClickNoName", "Links", [](QDialog&) {}, "", false, SAVE_AT_POSITION}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST may share the name of the parameterized suite, because the instances run under the
// prefixed name Rules/FileNameProposal.
TEST(FileNameProposal, ExistingFileNameIsNeverReplaced) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    QString box;
    RunFilled(ui, dlg, {"Links", "", "/fav/old.xml", "", "", kLocation, true}, [&](QDialog& d) {
        // The dialog opens with 1007 already checked, so another button goes first to make the
        // click on 1007 a real change of mode.
        Click(d, 1005);
        Click(d, 1007);
        box = Line(d, 1002)->text();
        return ClickOk(d);
    });
    EXPECT_EQ(box, "/fav/old.xml");
    EXPECT_EQ(dlg.m_strFileName, "/fav/old.xml");
}

// ---------------------------------------------------------------------------
// Ending the dialog.

TEST(DialogEnding, EmptyTitleIsRefusedAndEverythingStaysAsTyped) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    // Starts at a value that is no dialog result. The final assertions compare against Accepted,
    // since a dialog that was refused has not ended and has no answer of its own.
    int resultAfterOk = -1;
    QString hrefAfter, descAfter;
    const int result = RunFilled(ui, dlg, {}, [&](QDialog& d) {
        Line(d, 1001)->setText("http://typed.example/");
        Desc(d)->setPlainText("typed");
        resultAfterOk = ClickOk(d);
        // Read after the refusal, to show that the boxes were not reloaded from the still empty
        // fields.
        hrefAfter = Line(d, 1001)->text();
        descAfter = Desc(d)->toPlainText();
        return d.result();
    });
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_NE(resultAfterOk, QDialog::Accepted);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, testsupport::ShownBox::Warning);
    EXPECT_EQ(ui.boxes[0].caption, "Vantiro");
    EXPECT_EQ(ui.boxes[0].text, QString::fromUtf8("标题不可以为空"));
    EXPECT_EQ(hrefAfter, "http://typed.example/");
    EXPECT_EQ(descAfter, "typed");
    EXPECT_TRUE(dlg.m_strHref.empty()) << "nothing but the title is read on a refusal";
}

// The first OK meets an empty title and shows the one box. Three blanks then pass, so the rule is
// about an empty text and not about a blank one.
TEST(DialogEnding, RefusedThenCorrectedIsAccepted) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    const int result = RunFilled(ui, dlg, {}, [&](QDialog& d) {
        ClickOk(d);
        Line(d, 1000)->setText("   ");
        return ClickOk(d);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(dlg.m_strTitle, "   ") << "a title of blanks is taken as typed";
}

// Blanks at both ends, an ampersand, an empty line and an indent would each reveal trimming or
// reformatting. The "*" must come back as it is: the dialog does not act on it.
TEST(DialogEnding, OkReadsEveryBoxExactlyAsTypedEvenDisabled) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    const int result = RunFilled(ui, dlg, {}, [&](QDialog& d) {
        Line(d, 1000)->setText(" 标题 ");
        Line(d, 1001)->setText("*");
        Line(d, 1002)->setText("/fav/x.xml");  // stays disabled: mode 1
        Line(d, 1003)->setText(" http://feeds.example/?a=1&b=2 ");
        Desc(d)->setPlainText("第一行\n第二行\n\n  缩进");
        return ClickOk(d);
    });
    ASSERT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dlg.m_strTitle, " 标题 ");
    EXPECT_EQ(dlg.m_strHref, "*");
    EXPECT_EQ(dlg.m_strFileName, "/fav/x.xml");
    EXPECT_EQ(dlg.m_strRss, " http://feeds.example/?a=1&b=2 ");
    EXPECT_EQ(dlg.m_strDesc, "第一行\n第二行\n\n  缩进");
    EXPECT_EQ(dlg.m_nSaveMode, SAVE_AT_POSITION);
}

// All three edited boxes differ from the given fields, so any copy back on Cancel would show.
TEST(DialogEnding, CancelLeavesTheFieldsAsTheyWere) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    const int result = RunFilled(
        ui, dlg, {"旧标题", "http://old.example/", "", "", "旧", kLocation, true}, [&](QDialog& d) {
            Line(d, 1000)->setText("新标题");
            Line(d, 1001)->setText("http://new.example/");
            Desc(d)->setPlainText("新");
            Button(d, 2)->click();
            return d.result();
        });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dlg.m_strTitle, "旧标题");
    EXPECT_EQ(dlg.m_strHref, "http://old.example/");
    EXPECT_EQ(dlg.m_strDesc, "旧");
    EXPECT_TRUE(ui.boxes.empty());
}

// OK is disabled here, so three routes are tried in turn: a click on it, Enter in a line edit, and
// Escape. The first two must leave the dialog open.
TEST(DialogEnding, WithoutCanSaveOkDoesNothingAndOnlyCancelEnds) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    int afterOk = -1;
    bool visibleAfterEnter = false;
    const int result = RunFilled(
        ui, dlg, {"条目", "", "", "", "", "http://feeds.example/rss", false}, [&](QDialog& d) {
            // Shown for real, because isVisible is what tells whether Enter closed the dialog.
            d.show();
            Line(d, 1000)->setText("改过");
            afterOk = ClickOk(d);
            Line(d, 1000)->setFocus();
            SendKey(Line(d, 1000), Qt::Key_Return);
            // Recorded before Escape, which hides the dialog and would make this false in any
            // case.
            visibleAfterEnter = d.isVisible();
            SendKey(&d, Qt::Key_Escape);
            return d.result();
        });
    EXPECT_NE(afterOk, QDialog::Accepted);
    EXPECT_TRUE(visibleAfterEnter) << "Enter must not end a read-only dialog";
    EXPECT_EQ(result, QDialog::Rejected);
    // The box said something else by then, so the read-only dialog did not copy it back.
    EXPECT_EQ(dlg.m_strTitle, "条目");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST(DialogEnding, EnterInTheDescriptionBreaksTheLineEnterElsewhereIsOk) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    bool visibleAfterDescEnter = false;
    const int result = RunFilled(ui, dlg, {}, [&](QDialog& d) {
        d.show();
        // Without a title the later Enter would be refused and the test could not tell that from
        // an ignored key.
        Line(d, 1000)->setText("标题");
        QPlainTextEdit* desc = Desc(d);
        desc->setFocus();
        desc->insertPlainText("一");
        // The description takes Return for itself. In a line edit the same key goes on to the
        // dialog and presses the default button.
        SendKey(desc, Qt::Key_Return);
        desc->insertPlainText("二");
        // Both halves are needed: the dialog must still be open, and no acceptance may have been
        // recorded.
        visibleAfterDescEnter = d.isVisible() && d.result() != QDialog::Accepted;
        Line(d, 1001)->setFocus();
        SendKey(Line(d, 1001), Qt::Key_Return);
        return d.result();
    });
    EXPECT_TRUE(visibleAfterDescEnter);
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(dlg.m_strDesc, "一\n二");
}

// Whoever opens the dialog means to type a title: new or existing, it is
// where the keyboard goes, with an existing title selected to type over.
TEST(DialogOpening, TheTitleHasTheFocus) {
    const struct {
        const char* name;
        Filled fields;
        const char* selected;
    } cases[] = {
        {"a new item", {}, ""},
        {"an item's properties", {"常用网站", "https://e.test/", "", "", "", "/fav/a.xml"}, "常用网站"},
        {"an item that cannot be saved", {"新闻订阅", "", "", "", "", "/index.xml", false}, "新闻订阅"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingModalUi ui;
        CDlgTreePro dlg(ui);
        QWidget* focused = nullptr;
        QString selected;
        RunFilled(ui, dlg, c.fields, [&](QDialog& d) {
            d.show();
            // QDialog's own focusWidget() names the child that has or would get the focus, so the
            // window need not be active as it must be for QApplication::focusWidget().
            focused = d.focusWidget();
            selected = Line(d, 1000)->selectedText();
            return static_cast<int>(QDialog::Rejected);
        });
        // The controls belong to dlg and outlive its run, so the pointer can still be compared
        // here.
        EXPECT_EQ(focused, Line(dlg, 1000));
        EXPECT_EQ(selected, QString::fromUtf8(c.selected));
    }
}

// ---------------------------------------------------------------------------
// The controls themselves.

TEST(DialogControls, CarryTheirTextsInTabOrder) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    // Called directly instead of through DoModal: the controls can be examined without running the
    // dialog or queuing an answer.
    dlg.OnInitDialog();
    EXPECT_EQ(Button(dlg, 1)->text(), QString::fromUtf8("确定"));
    EXPECT_TRUE(Button(dlg, 1)->isDefault());
    EXPECT_EQ(Button(dlg, 2)->text(), QString::fromUtf8("取消"));
    EXPECT_EQ(Radio(dlg, 1005)->text(), QString::fromUtf8("当前位置"));
    EXPECT_EQ(Radio(dlg, 1006)->text(), QString::fromUtf8("存为子项"));
    EXPECT_EQ(Radio(dlg, 1007)->text(), QString::fromUtf8("独立文件"));

    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>()) labels << label->text();
    for (const char* text : {"标题：", "网址：", "文件名：", "RSS：", "输入“*”删除属性"}) {
        EXPECT_TRUE(labels.contains(QString::fromUtf8(text))) << text;
    }
    QStringList groups;
    for (QGroupBox* group : dlg.findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_TRUE(groups.contains(QString::fromUtf8("描述")));
    EXPECT_TRUE(groups.contains(QString::fromUtf8("保存方式")));

    // Tab walks the controls in the template's order.
    Line(dlg, 1002)->setEnabled(true);
    QStringList order;
    QWidget* w = Button(dlg, 1);
    // The focus chain is a ring that also holds widgets Tab skips, such as labels, so these are
    // filtered out. The walk ends on returning to OK; the limit of 20 names stops it if the ring
    // never leads back there.
    do {
        if (w->focusPolicy() & Qt::TabFocus) order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != Button(dlg, 1) && order.size() < 20);
    EXPECT_EQ(order, QStringList({"button1", "button2", "edit1000", "edit1001", "edit1002",
                                  "edit1003", "edit1004", "radio1005", "radio1006", "radio1007"}));
}

// A group box is a sibling lying over the same area, so if it were stacked on top it would take
// the clicks meant for the buttons inside it.
TEST(DialogControls, FramesDoNotCoverWhatTheyFrame) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    dlg.OnInitDialog();
    for (const char* name : {"radio1005", "radio1006", "radio1007", "edit1002", "edit1004"}) {
        QWidget* control = dlg.findChild<QWidget*>(name);
        ASSERT_NE(control, nullptr) << name;
        // The centre is in the dialog's coordinates because each control is expected to be its
        // direct child. childAt returns the innermost widget, for the description its viewport, so
        // the loop below climbs to the dialog's direct child before comparing.
        QWidget* hit = dlg.childAt(control->geometry().center());
        while (hit && hit->parentWidget() != &dlg) hit = hit->parentWidget();
        EXPECT_EQ(hit, control) << name << " is hidden under another control";
    }
}

TEST(DialogControls, ArrowKeysMoveTheStorageModeLikeClicks) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    int modeAfterRight = 0;
    RunFilled(ui, dlg, {}, [&](QDialog& d) {
        d.show();
        // Real keyboard focus needs an active window; without it QApplication::focusWidget() would
        // not report the button.
        EXPECT_TRUE(testsupport::ActivateWindow(&d));
        Line(d, 1000)->setText("Links");
        Radio(d, 1005)->setFocus();
        EXPECT_EQ(QApplication::focusWidget(), Radio(d, 1005));
        SendKey(Radio(d, 1005), Qt::Key_Right);
        // Read while the dialog is still running: the mode follows the selection at once and does
        // not wait for OK.
        modeAfterRight = Dlg(d).m_nSaveMode;
        // The first key moved the selection from 1005 to 1006, so the second goes to 1006 and
        // moves it to 1007. Arriving there by key also makes the file name proposal, as the last
        // check shows.
        SendKey(Radio(d, 1006), Qt::Key_Right);
        return ClickOk(d);
    });
    EXPECT_EQ(modeAfterRight, SAVE_AS_CHILD);
    EXPECT_EQ(dlg.m_nSaveMode, SAVE_AS_FILE);
    EXPECT_EQ(dlg.m_strFileName, "/fav/Links.xml");
}

}  // namespace

namespace {

// OK without typing returns every text exactly as it was given, also where
// the widgets would change it: past a line edit's default length, line ends
// and non-breaking spaces in the description, a line break in a title.
TEST(DialogEnding, OkWithoutTypingReturnsExactlyWhatWasGiven) {
    // A QLineEdit holds 32767 characters by default. The title has 32769, so a cut would lose its
    // end; the other three line texts exceed the limit too. The description mixes CR LF, a lone
    // CR, a non-breaking space and a paragraph separator, which a QPlainTextEdit hands back as
    // plain line feeds and a space.
    const Filled given{std::string(32768, 't') + "尾",
                       "http://127.0.0.1:9/" + std::string(40000, 'h'),
                       "/fav/" + std::string(33000, 'n') + ".xml",
                       "http://127.0.0.1:9/" + std::string(70000, 'r'),
                       "一\r\n二\xC2\xA0三\r四\xE2\x80\xA9五",
                       "loc"};
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    ASSERT_EQ(RunFilled(ui, dlg, given, ClickOk), QDialog::Accepted);
    EXPECT_EQ(dlg.m_strTitle, given.title);
    EXPECT_EQ(dlg.m_strHref, given.href);
    EXPECT_EQ(dlg.m_strFileName, given.fileName);
    EXPECT_EQ(dlg.m_strRss, given.rss);
    EXPECT_EQ(dlg.m_strDesc, given.desc);

    // A title with a line break, and a box edited back to what it showed.
    CDlgTreePro second(ui);
    // A line edit holds a single line, so what it shows for these two texts need not equal what
    // was given.
    const Filled titled{"上\n下", "http://127.0.0.1:9/a\tb", "", "", "", "loc"};
    ASSERT_EQ(RunFilled(ui, second, titled,
                        [](QDialog& d) {
                            QLineEdit* href = Line(d, 1001);
                            const QString shown = href->text();
                            // Changing the box and restoring it counts as no edit: what decides is
                            // the text it ends with, not whether it was touched. The given
                            // address, tab included, must come back.
                            href->setText("changed");
                            href->setText(shown);
                            return ClickOk(d);
                        }),
              QDialog::Accepted);
    EXPECT_EQ(second.m_strTitle, titled.title);
    EXPECT_EQ(second.m_strHref, titled.href);
}

// What the user types still wins over what was given.
TEST(DialogEnding, TypedTextReplacesALongGivenText) {
    RecordingModalUi ui;
    CDlgTreePro dlg(ui);
    const Filled given{"t", "http://127.0.0.1:9/" + std::string(40000, 'h'), "", "", "长", "loc"};
    const std::string longer = "http://127.0.0.1:9/" + std::string(50000, 'x');
    ASSERT_EQ(RunFilled(ui, dlg, given,
                        [&](QDialog& d) {
                            Line(d, 1001)->setText(QString::fromStdString(longer));
                            Desc(d)->setPlainText("新");
                            return ClickOk(d);
                        }),
              QDialog::Accepted);
    EXPECT_EQ(dlg.m_strHref, longer);
    EXPECT_EQ(dlg.m_strDesc, "新");
}

}  // namespace
