/*
 * Shows the transfers of a source in a list with buttons and keys to cancel, retry, open the
 * folder and clear. Data runs from the source through model_ into the list; commands go back to
 * the source by record id, and the page changes no record itself. Model signals lead to
 * KeepARowCurrent and UpdateButtons, which keep a row selected and the buttons in step with it.
 * The constructor builds and connects the widgets; ImplementUISettings then gives them texts,
 * fonts, colours and column widths.
 */
#include "gui/transfers/transfer_page.h"

#include "core/launch/launch.h"
#include "core/transfers/transfer_list_model.h"
#include "core/transfers/transfer_source.h"
#include "core/util/tables.h"
#include "gui/filepage/transfer_progress_bar.h"
#include "gui/skin/view_appliers.h"
#include "gui/transfers/transfer_bar_delegate.h"
#include "gui/transfers/transfer_list_view.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

using State = TransferRecord::State;

// The keys the list takes for itself, before any shortcut of the window (Esc there stops the
// window's own work) sees them.
bool IsListKey(const QKeyEvent &key) {
    // The keypad's Enter carries KeypadModifier, so that one is ignored; with Ctrl, Shift or Alt
    // held the key is not the list's.
    if (key.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (key.key()) {
    case Qt::Key_Escape:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

TransferPage::TransferPage(TransferSource &source, QWidget *parent)
    : QWidget(parent), source_(source), openFolder_([](const QString &folder) { LaunchFolder(folder); }) {
    setObjectName(QStringLiteral("TransferPage"));
    toolbar_ = new QWidget(this);
    toolbar_->setObjectName(QStringLiteral("pnlTransfersToolbar"));
    auto *buttons = new QHBoxLayout(toolbar_);
    buttons->setContentsMargins(8, 4, 8, 5);
    buttons->setSpacing(6);
    btnCancel_ = NewButton("btnTransferCancel", &TransferPage::CancelSelected);
    btnRetry_ = NewButton("btnTransferRetry", &TransferPage::RetrySelected);
    btnOpenFolder_ = NewButton("btnTransferOpenFolder", &TransferPage::OpenSelectedFolder);
    btnClear_ = NewButton("btnTransferClear", &TransferPage::ClearEnded);
    buttons->addWidget(btnCancel_);
    buttons->addWidget(btnRetry_);
    buttons->addWidget(btnOpenFolder_);
    buttons->addStretch(1);
    buttons->addWidget(btnClear_);

    // The list owns its model, made before the view.
    model_ = new TransferListModel(source_, this);
    list_ = new TransferListView(this);
    list_->setObjectName(QStringLiteral("lvTransfers"));
    list_->setModel(model_);
    bars_ = new TransferBarDelegate(TransferListModel::ProgressColumn, list_);
    list_->setItemDelegate(bars_);
    // Sends the list's key events through eventFilter before the view handles them.
    list_->installEventFilter(this);

    const auto shortcut = [this](const QKeySequence &keys, void (TransferPage::*action)()) {
        auto *created = new QAction(list_);
        created->setShortcut(keys);
        // The action is added to the page, so with this context the shortcut works while the focus
        // is on the page or any child, not elsewhere in the window.
        created->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(created, &QAction::triggered, this, action);
        addAction(created);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), &TransferPage::OpenSelectedFolder);
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_L), &TransferPage::ClearEnded);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(list_, 1);

    connect(model_, &QAbstractItemModel::rowsInserted, this, &TransferPage::KeepARowCurrent);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, &TransferPage::KeepARowCurrent);
    connect(model_, &QAbstractItemModel::modelReset, this, &TransferPage::KeepARowCurrent);
    // Changed data moves no rows but can end a transfer, so only the buttons need a new look.
    connect(model_, &QAbstractItemModel::dataChanged, this, &TransferPage::UpdateButtons);
    // setModel creates the selection model, so this connection has to follow it; another setModel
    // would bring a new selection model without the connection.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TransferPage::UpdateButtons);
    // Rows the model already holds have sent no signal to this page, so the first selection and
    // button states are set here.
    KeepARowCurrent();
}

QPushButton *TransferPage::NewButton(const char *name, void (TransferPage::*action)()) {
    auto *button = new QPushButton(toolbar_);
    button->setObjectName(QLatin1String(name));
    // A click leaves the keys with the list; Tab still reaches the buttons.
    button->setFocusPolicy(Qt::TabFocus);
    button->setAutoDefault(false);
    // The action may disable the very button that was used, so the focus goes back to the list
    // afterwards.
    connect(button, &QPushButton::clicked, this, [this, action] {
        (this->*action)();
        FocusList();
    });
    return button;
}

void TransferPage::ImplementUISettings() {
    // With both actions null this adds only the background pictures and fixes the strip's height.
    BuildToolbar(toolbar_, nullptr, nullptr);
    StyleListView(list_);
    // Must follow StyleListView, which sets a box frame.
    list_->setFrameShape(QFrame::NoFrame);
    list_->setAccessibleName(GetText(QStringLiteral("transferlist.name")));
    list_->SetEmptyText(GetText(QStringLiteral("transfers.empty")));
    bars_->SetColors(ColorFromViewInt(GetViewInt(QStringLiteral("progress.barcolor1"))),
                     ColorFromViewInt(GetViewInt(QStringLiteral("progress.barcolor2"))));
    for (const auto &[button, key] : {std::pair{btnCancel_, "transfers.cancel"},
                                      {btnRetry_, "transfers.retry"},
                                      {btnOpenFolder_, "transfers.openfolder"},
                                      {btnClear_, "transfers.clear"}}) {
        button->setText(GetText(QLatin1String(key)));
        SetTooltip(QLatin1String(key), button);
        // The list's font was set by StyleListView above; the column widths below are measured
        // with it too.
        button->setFont(list_->font());
    }
    // Room for the longest text of each column in the list's font; the name takes the rest.
    QHeaderView *header = list_->header();
    // The last column must not stretch, or it would compete with the name column for the spare
    // width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(TransferListModel::NameColumn, QHeaderView::Stretch);
    const QFontMetrics metrics(list_->font());
    const int padding = 2 * metrics.averageCharWidth() + 8;
    // Takes the wider of sample and caption plus padding. Sample 60, caption 45 and an average
    // character of 7 give 60 + 22 = 82.
    const auto fit = [&](int column, const QString &sample) {
        const QString caption = model_->headerData(column, Qt::Horizontal).toString();
        header->resizeSection(
            column, qMax(metrics.horizontalAdvance(sample), metrics.horizontalAdvance(caption)) + padding);
    };
    fit(TransferListModel::FolderColumn, QStringLiteral("/Documents"));
    fit(TransferListModel::SizeColumn, QStringLiteral("999.99") + GetText(QStringLiteral("mb")));
    fit(TransferListModel::ProgressColumn, QStringLiteral("100 %   100 %"));
    fit(TransferListModel::SpeedColumn,
        QStringLiteral("999.99") + GetText(QStringLiteral("kb")) + QStringLiteral("/s"));
    fit(TransferListModel::TimeLeftColumn, QStringLiteral("59 min 59 s"));
    fit(TransferListModel::StateColumn, GetText(QStringLiteral("transfers.state.downloading")));
    header->setSectionResizeMode(TransferListModel::StateColumn, QHeaderView::Interactive);
    UpdateButtons();
}

// Returns null unless the current row is also selected, since a row can be current without being
// selected. The pointer leads to the model's record, so callers fetch it anew for each action and
// do not keep it.
const TransferRecord *TransferPage::Selected() const {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid() || !list_->selectionModel()->isRowSelected(current.row(), QModelIndex()))
        return nullptr;
    return &model_->Record(current.row());
}

void TransferPage::CancelSelected() {
    const TransferRecord *record = Selected();
    // The state is checked here as well as in UpdateButtons, because the Esc and Delete keys get
    // here without passing a button.
    if (record && !record->Ended())
        source_.Cancel(record->id);
}

void TransferPage::RetrySelected() {
    const TransferRecord *record = Selected();
    // Return and Enter arrive here for any selected row; a transfer that has not failed is left
    // alone.
    if (record && record->state == State::Failed)
        source_.Retry(record->id);
}

void TransferPage::OpenSelectedFolder() {
    const TransferRecord *record = Selected();
    if (!record || record->localPath.isEmpty())
        return;
    const QFileInfo local(record->localPath);
    // absolutePath gives the folder that holds the file: "/home/a/b.txt" opens "/home/a".
    openFolder_(local.absolutePath());
}

void TransferPage::ClearEnded() {
    source_.ClearEnded();
}

void TransferPage::FocusList() {
    list_->setFocus(Qt::OtherFocusReason);
}

// Rows come and go while the user looks: some row stays selected, so the keys always have one
// to act on.
void TransferPage::KeepARowCurrent() {
    const int rows = model_->rowCount();
    const QModelIndex current = list_->currentIndex();
    // A row that is current and selected is left as it is, so updates do not move the user's
    // choice.
    if (rows > 0 &&
        (!current.isValid() || !list_->selectionModel()->isRowSelected(current.row(), QModelIndex()))) {
        // The old row number is kept where possible: current row 2 among 5 rows gives min(2, 4) =
        // 2. Without a current row the first one is taken.
        const int row = current.isValid() ? qMin(current.row(), rows - 1) : 0;
        list_->selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                            QItemSelectionModel::Rows);
    }
    // Called directly because an empty list skips the block, and selecting a row that is already
    // current emits no currentRowChanged.
    UpdateButtons();
}

// Uses the same conditions as the actions, so an enabled button has something to act on. Without a
// selected record the first three are disabled.
void TransferPage::UpdateButtons() {
    const TransferRecord *record = Selected();
    btnCancel_->setEnabled(record && !record->Ended());
    btnRetry_->setEnabled(record && record->state == State::Failed);
    btnOpenFolder_->setEnabled(record && !record->localPath.isEmpty());
    // Clearing concerns the whole list, so this button depends on the model and not on the
    // selection.
    btnClear_->setEnabled(model_->HasEnded());
}

bool TransferPage::eventFilter(QObject *watched, QEvent *event) {
    if (watched != list_ || (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress))
        return QWidget::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Returning false leaves other keys, such as the arrows, to the view.
    if (!IsListKey(*key))
        return false;
    // Qt asks with ShortcutOverride before it tries shortcuts. Accepting it keeps a window
    // shortcut from taking the key, and no action runs yet, or it would run twice.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept(); // the key comes to the list as a key press
        return true;
    }
    if (key->key() == Qt::Key_Escape || key->key() == Qt::Key_Delete)
        CancelSelected();
    else
        RetrySelected();
    // The key is used up even when the action found nothing to do, so Esc never travels on from
    // the list to the window.
    return true;
}
