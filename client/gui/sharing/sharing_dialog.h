#pragma once

#include "core/sharing/folder_sharing_changes.h"
#include "gui/skin/ok_cancel_dialog.h"

#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class StorageSession;

// The sharing dialog of one folder: share it or stop sharing, its password, and whether
// the people who have the password may change the folder's content. OK sends the changes;
// the dialog closes with Accepted only when something changed on the server.
class TfrmSharing : public TfrmZpDialog {
    Q_OBJECT
public:
    TfrmSharing(StorageSession &session, const FolderSharingState &state, QWidget *parent = nullptr);

    QLabel *TopLabel() const { return lblTop_; }
    QCheckBox *ShareBox() const { return cbShare_; }
    QLineEdit *PasswordEdit() const { return edPassword_; }
    QPushButton *ViewPasswordButton() const { return btnViewPassword_; }
    QCheckBox *AllowWriteBox() const { return cbAllowWrite_; }
    const FolderSharingState &State() const { return state_; }

    void cbShareClick();
    void btnViewPasswordClick();
    void btnOKClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLayout *BuildContent();
    void UpdateEnabling();
    void OnPasswordEdited(const QString &text);

    StorageSession &session_;
    const FolderSharingState state_;
    FolderSharingChanges changes_;
    QLabel *lblTop_;
    QCheckBox *cbShare_;
    QLabel *lblPassword_;
    QLineEdit *edPassword_;
    QPushButton *btnViewPassword_;
    QCheckBox *cbAllowWrite_;
    bool toggledByKey_ = false; // the share box's last toggle came from Space
};
