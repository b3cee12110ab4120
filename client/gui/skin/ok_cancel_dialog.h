#pragma once

#include <QDialog>

class QGroupBox;
class QPushButton;

// The base of the program's small dialogs: an outer group box filling the dialog and OK
// and Cancel at its bottom left. It opens centred on its parent window.
class TfrmZpDialog : public QDialog {
    Q_OBJECT
public:
    explicit TfrmZpDialog(QWidget *parent = nullptr);

    QGroupBox *OuterGroup() const { return gbOuter_; }
    QPushButton *OkButton() const { return btnOK_; }
    QPushButton *CancelButton() const { return btnCancel_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *gbOuter_;
    QPushButton *btnOK_;
    QPushButton *btnCancel_;
};
