#pragma once

#include "gui/skin/headed_dialog.h"

class QGroupBox;
class QPushButton;

// The base of the program's small dialogs: below the heading (the window title), an outer
// group box filling the dialog and OK and Cancel at its bottom left. It opens centred on
// its parent window.
class TfrmZpDialog : public HeadedDialog {
    Q_OBJECT
public:
    explicit TfrmZpDialog(QWidget *parent = nullptr);

    QGroupBox *OuterGroup() const { return gbOuter_; }
    QPushButton *OkButton() const { return btnOK_; }
    QPushButton *CancelButton() const { return btnCancel_; }

private:
    QGroupBox *gbOuter_;
    QPushButton *btnOK_;
    QPushButton *btnCancel_;
};
