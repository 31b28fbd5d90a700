/*
 * Builds the modal About box from the fixed texts in its header and the program's own icon. OK,
 * the default button, accepts the dialog; the widgets sit in a grid of two rows and three columns.
 */
#include "app/CDlgAbout.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/AppIcon.h"

namespace app {

CDlgAbout::CDlgAbout(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QString::fromUtf8(kAboutCaption));
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The dialog is the parent of each widget and deletes them, so the member pointers own
    // nothing.
    m_icon = new QLabel(this);
    // Drawn for the screen's pixel ratio, so it is sharp on a scaled screen.
    m_icon->setPixmap(AppIcon().pixmap(QSize(32, 32), qApp->devicePixelRatio()));
    m_version = new QLabel(QString::fromUtf8(kAboutVersionLine), this);
    m_credit = new QLabel(QString::fromUtf8(kAboutCreditLine), this);
    m_ok = new QPushButton(QString::fromUtf8(kAboutOk), this);
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 12, 12);
    grid->setHorizontalSpacing(14);
    grid->addWidget(m_icon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(m_version, 0, 1);
    grid->addWidget(m_credit, 1, 1);
    grid->addWidget(m_ok, 0, 2, Qt::AlignTop);
    // Only the text column takes extra width; icon and button keep theirs.
    grid->setColumnStretch(1, 1);
    setMinimumWidth(380);
}

}  // namespace app
