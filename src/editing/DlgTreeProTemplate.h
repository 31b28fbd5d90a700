#pragma once
// The layout of the item properties dialog: its caption, size and controls in
// tab order, positions and sizes in dialog units (a quarter of the font's
// average character width, an eighth of its height).

namespace editing {

enum class ControlKind {
    DefaultButton,
    Button,
    CentredLabel,
    Label,
    LineEdit,       // one line, scrolls horizontally as text is typed
    MultiLineEdit,  // Enter inserts a line break, scrolls vertically
    GroupBox,
    RadioButton,
};

struct TemplateControl {
    ControlKind kind;
    int id;  // kNoControlId for labels and group boxes
    const char* text;
    int x, y, width, height;
};

inline constexpr int kNoControlId = -1;

inline constexpr int IDOK_BUTTON = 1;
inline constexpr int IDCANCEL_BUTTON = 2;
inline constexpr int IDC_EDIT_TITLE = 1000;
inline constexpr int IDC_EDIT_HREF = 1001;
inline constexpr int IDC_EDIT_FILENAME = 1002;
inline constexpr int IDC_EDIT_RSS = 1003;
inline constexpr int IDC_EDIT_DESC = 1004;
inline constexpr int IDC_RADIO_AT_POSITION = 1005;
inline constexpr int IDC_RADIO_AS_CHILD = 1006;
inline constexpr int IDC_RADIO_AS_FILE = 1007;

inline constexpr const char* kDlgTreeProCaption = "属性";
inline constexpr int kDlgTreeProWidth = 203;
inline constexpr int kDlgTreeProHeight = 207;

inline constexpr TemplateControl kDlgTreeProControls[] = {
    {ControlKind::DefaultButton, IDOK_BUTTON, "确定", 87, 182, 50, 14},
    {ControlKind::Button, IDCANCEL_BUTTON, "取消", 147, 182, 50, 14},
    {ControlKind::CentredLabel, kNoControlId, "标题：", 4, 5, 32, 13},
    {ControlKind::LineEdit, IDC_EDIT_TITLE, "", 40, 5, 158, 13},
    {ControlKind::CentredLabel, kNoControlId, "网址：", 4, 23, 32, 13},
    {ControlKind::LineEdit, IDC_EDIT_HREF, "", 40, 23, 158, 13},
    {ControlKind::CentredLabel, kNoControlId, "文件名：", 17, 158, 32, 13},
    {ControlKind::LineEdit, IDC_EDIT_FILENAME, "", 53, 157, 140, 13},
    {ControlKind::CentredLabel, kNoControlId, "RSS：", 4, 41, 32, 13},
    {ControlKind::LineEdit, IDC_EDIT_RSS, "", 40, 41, 158, 13},
    {ControlKind::MultiLineEdit, IDC_EDIT_DESC, "", 10, 67, 184, 57},
    {ControlKind::GroupBox, kNoControlId, "描述", 5, 58, 193, 70},
    {ControlKind::RadioButton, IDC_RADIO_AT_POSITION, "当前位置", 21, 145, 48, 10},
    {ControlKind::GroupBox, kNoControlId, "保存方式", 5, 133, 193, 42},
    {ControlKind::RadioButton, IDC_RADIO_AS_CHILD, "存为子项", 78, 144, 48, 10},
    {ControlKind::RadioButton, IDC_RADIO_AS_FILE, "独立文件", 135, 144, 48, 10},
    {ControlKind::Label, kNoControlId, "输入“*”删除属性", 18, 185, 60, 8},
};

}  // namespace editing
