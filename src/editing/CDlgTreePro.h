#pragma once
// The item properties dialog: collects and checks the five texts of one tree
// item and, for a new item, where it is to be stored. It reads and writes no
// document; its callers decide what the texts mean.

#include <QDialog>
#include <map>
#include <string>

namespace ui {
class IModalUi;
}

enum SaveMode : int {
    SAVE_AT_POSITION = 1,
    SAVE_AS_CHILD = 2,
    SAVE_AS_FILE = 3,
};

class CDlgTreePro : public QDialog {
    Q_OBJECT

public:
    // The seam shows the dialog's own message (the empty-title refusal) and
    // runs the dialog; parent null means a top-level dialog.
    explicit CDlgTreePro(ui::IModalUi& modalUi, QWidget* parent = nullptr);
    ~CDlgTreePro() override;

    std::string m_strTitle;
    std::string m_strHref;
    std::string m_strFileName;
    std::string m_strRss;
    std::string m_strDesc;
    int m_nSaveMode = SAVE_AT_POSITION;
    bool m_bCanSave = false;
    std::string m_strDocType;
    std::string m_strDocLocation;

    // Initialises the controls from the fields, then runs the dialog modally
    // through the seam. Returns QDialog::Accepted or QDialog::Rejected.
    int DoModal();

    // Moves the fields into the controls and sets the enabling rules.
    bool OnInitDialog();

    void OnBnClickedOk();
    void OnBnClickedAsFile();
    void OnBnClickedAtPosition();
    void OnBnClickedAsChild();

    // The control with the given id (1, 2, 1000 to 1007), or null.
    QWidget* Control(int id) const;

private:
    void BuildControls();
    QString WidgetText(int id) const;
    std::string ControlText(int id) const;
    void SetControlText(int id, const std::string& text);
    void EnableControl(int id, bool enabled);
    void CheckRadioButton(int id);

    ui::IModalUi& m_modalUi;
    // The text last put into each box, and how the box shows it; while the
    // box still shows that, the text is returned as it was given.
    struct ShownText {
        std::string given;
        QString shown;
    };
    std::map<int, ShownText> m_shownTexts;
};
