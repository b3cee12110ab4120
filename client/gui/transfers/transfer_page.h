#pragma once

#include <QWidget>
#include <functional>

class QPushButton;
class TransferBarDelegate;
class TransferListModel;
class TransferListView;
class TransferSource;
struct TransferRecord;

// The transfer page: the window's downloads and uploads, queued, running and ended, with a bar
// for each moving one. Esc or Delete cancels the selected transfer, Enter retries a failed one,
// Ctrl+O shows its local folder, Ctrl+L clears the ended rows; the buttons above the list do the
// same. After every action the keys go to the list again.
class TransferPage : public QWidget {
    Q_OBJECT
public:
    // How a local folder is shown on the desktop; tests put their own.
    using FolderOpener = std::function<void(const QString &folder)>;

    explicit TransferPage(TransferSource &source, QWidget *parent = nullptr);

    // The one-time layout from the view table.
    void ImplementUISettings();
    void SetFolderOpener(FolderOpener opener) { openFolder_ = std::move(opener); }

    void CancelSelected();
    void RetrySelected();
    void OpenSelectedFolder();
    void ClearEnded();
    void FocusList();

    TransferListModel &Model() { return *model_; }
    TransferListView &List() { return *list_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPushButton *NewButton(const char *name, void (TransferPage::*action)());
    // The selected transfer's record; nothing without a selection.
    const TransferRecord *Selected() const;
    void UpdateButtons();
    void KeepARowCurrent();

    TransferSource &source_;
    TransferListModel *model_ = nullptr;
    QWidget *toolbar_ = nullptr;
    TransferListView *list_ = nullptr;
    TransferBarDelegate *bars_ = nullptr;
    QPushButton *btnCancel_ = nullptr;
    QPushButton *btnRetry_ = nullptr;
    QPushButton *btnOpenFolder_ = nullptr;
    QPushButton *btnClear_ = nullptr;
    FolderOpener openFolder_;
};
