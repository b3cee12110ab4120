/*
 * Builds the frame shared by small dialogs: a group box above two buttons wired to accept and
 * reject. Derived dialogs put their content in the group box.
 */
#include "gui/skin/ok_cancel_dialog.h"

#include "core/util/tables.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

// The heading starts empty and fills when setWindowTitle is called. The button texts are read
// once, here.
TfrmZpDialog::TfrmZpDialog(QWidget *parent)
    : HeadedDialog(parent, QString()), gbOuter_(new QGroupBox(this)),
      btnOK_(new QPushButton(GetText(QStringLiteral("dialog.ok")), this)),
      btnCancel_(new QPushButton(GetText(QStringLiteral("dialog.cancel")), this)) {
    gbOuter_->setObjectName(QStringLiteral("gbOuter"));
    btnOK_->setObjectName(QStringLiteral("btnOK"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    // Enter accepts the dialog unless another button takes the key.
    btnOK_->setDefault(true);
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    buttons->addStretch(1);
    Body()->addWidget(gbOuter_, 1);
    Body()->addLayout(buttons);
}
