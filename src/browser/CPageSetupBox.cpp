/*
 * Edits a page layout through a form. The constructor copies the given layout into the controls,
 * and Layout() builds a new one from what the controls hold at that moment. Nothing is written
 * back to the layout passed in, so a caller runs the dialog and, if it was accepted, reads
 * Layout() while the box still exists.
 */
#include "browser/CPageSetupBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPageSize>
#include <QRadioButton>
#include <QVBoxLayout>

namespace browser {

namespace {

// The order here is the order in the list. Each item carries its page size id as data, so entries
// can be moved or added without touching Layout().
const QPageSize::PageSizeId kPapers[] = {QPageSize::A4, QPageSize::A3, QPageSize::A5,
                                         QPageSize::B5, QPageSize::Letter, QPageSize::Legal};

}  // namespace

CPageSetupBox::CPageSetupBox(const QPageLayout& layout, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("页面设置"));
    // An invalid layout, such as a default-constructed one, has no usable size or margins; A4
    // portrait stands in for it.
    const QPageLayout start =
        layout.isValid() ? layout
                         : QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(19.05, 19.05, 19.05, 19.05), QPageLayout::Millimeter);

    m_paper = new QComboBox(this);
    for (QPageSize::PageSizeId id : kPapers) {
        m_paper->addItem(QPageSize::name(id), int(id));
        // If the starting size is not in kPapers, no item matches and the list stays on its first
        // entry, A4.
        if (start.pageSize().id() == id) m_paper->setCurrentIndex(m_paper->count() - 1);
    }

    auto* orientation = new QGroupBox(QStringLiteral("方向"), this);
    m_portrait = new QRadioButton(QStringLiteral("纵向(&O)"), orientation);
    m_landscape = new QRadioButton(QStringLiteral("横向(&A)"), orientation);
    (start.orientation() == QPageLayout::Landscape ? m_landscape : m_portrait)->setChecked(true);
    auto* orientationLayout = new QHBoxLayout(orientation);
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);

    auto* margins = new QGroupBox(QStringLiteral("页边距(毫米)"), this);
    auto* marginForm = new QFormLayout(margins);
    // Converted to millimetres whatever unit the layout came in: a margin of 0.5 inch is shown as
    // 12.7.
    const QMarginsF m = start.margins(QPageLayout::Millimeter);
    // Left, top, right, bottom: MarginBox() and Layout() rely on the same indexes.
    const double values[4] = {m.left(), m.top(), m.right(), m.bottom()};
    const char* labels[4] = {"左(&L):", "上(&T):", "右(&R):", "下(&B):"};
    for (int i = 0; i < 4; ++i) {
        m_margins[i] = new QDoubleSpinBox(margins);
        // Range and decimals come before the value, because setValue() clamps and rounds to them:
        // 120 becomes 100, and 12.74 becomes 12.7.
        m_margins[i]->setRange(0, 100);
        m_margins[i]->setDecimals(1);
        m_margins[i]->setValue(values[i]);
        marginForm->addRow(QString::fromUtf8(labels[i]), m_margins[i]);
    }

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("纸张大小(&Z):"), m_paper);
    auto* layoutBox = new QVBoxLayout(this);
    layoutBox->addLayout(form);
    layoutBox->addWidget(orientation);
    layoutBox->addWidget(margins);
    layoutBox->addWidget(buttons);
}

QPageLayout CPageSetupBox::Layout() const {
    const auto id = static_cast<QPageSize::PageSizeId>(m_paper->currentData().toInt());
    return QPageLayout(QPageSize(id),
                       m_landscape->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(m_margins[0]->value(), m_margins[1]->value(),
                                 m_margins[2]->value(), m_margins[3]->value()),
                       QPageLayout::Millimeter);
}

}  // namespace browser
