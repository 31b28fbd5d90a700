#pragma once
// Page setup where the platform has no printer of its own to set up (the
// system's page setup dialog works only with a native printer): paper size,
// orientation and margins, for the printing that follows.

#include <QDialog>
#include <QPageLayout>

class QComboBox;
class QDoubleSpinBox;
class QRadioButton;

namespace browser {

class CPageSetupBox : public QDialog {
    Q_OBJECT

public:
    CPageSetupBox(const QPageLayout& layout, QWidget* parent = nullptr);

    // The layout as the box now shows it.
    QPageLayout Layout() const;

    QComboBox* PaperBox() const { return m_paper; }
    QRadioButton* LandscapeButton() const { return m_landscape; }
    QDoubleSpinBox* MarginBox(int side) const { return m_margins[side]; }  // left, top, right, bottom

private:
    QComboBox* m_paper;
    QRadioButton* m_portrait;
    QRadioButton* m_landscape;
    QDoubleSpinBox* m_margins[4];
};

}  // namespace browser
