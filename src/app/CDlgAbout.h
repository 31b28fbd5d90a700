#pragma once
// The About box: the program's icon, name and version, a credit line, OK.

#include <QDialog>

class QLabel;
class QPushButton;

namespace app {

inline constexpr const char* kAboutCaption = "关于 Vantiro";
inline constexpr const char* kAboutVersionLine = "Vantiro  版本 1.0";
inline constexpr const char* kAboutCreditLine = "版权所有 (C) Vantiro 开发者";
inline constexpr const char* kAboutOk = "确定";

class CDlgAbout : public QDialog {
    Q_OBJECT

public:
    explicit CDlgAbout(QWidget* parent = nullptr);

    QLabel* IconLabel() const { return m_icon; }
    QLabel* VersionLabel() const { return m_version; }
    QLabel* CreditLabel() const { return m_credit; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QLabel* m_icon;
    QLabel* m_version;
    QLabel* m_credit;
    QPushButton* m_ok;
};

}  // namespace app
