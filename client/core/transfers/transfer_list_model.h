#pragma once

#include "core/transfers/transfer_record.h"

#include <QAbstractTableModel>
#include <QList>

class TransferSource;

// The transfer list: one row per transfer the source announces, in the order they were added,
// with the column texts of transfer_texts.h. It follows the source's signals and asks nothing back
// but the records it holds when it is built.
class TransferListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        NameColumn,
        FolderColumn,
        SizeColumn,
        ProgressColumn,
        SpeedColumn,
        TimeLeftColumn,
        StateColumn,
        ColumnCount
    };
    enum Role {
        IdRole = Qt::UserRole + 1, // quint64
        PerMilleRole,              // int, -1 while the size is unknown
        StateRole,                 // int, TransferRecord::State
    };

    explicit TransferListModel(TransferSource &source, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const TransferRecord &Record(int row) const { return records_.at(row); }
    // -1 when no row has that id.
    int RowOf(quint64 id) const;
    bool HasEnded() const;
    // Bytes done and bytes in all of the transfers moving now whose size is known: the
    // window's bar shows them together.
    qint64 RunningDone() const { return runningDone_; }
    qint64 RunningSize() const { return runningSize_; }
    bool AnyRunning() const { return anyRunning_; }
    int RunningDownloads() const { return runningDownloads_; }
    int RunningUploads() const { return runningUploads_; }

signals:
    // The running totals or whether any runs changed.
    void runningChanged();
    // A transfer reached Finished, Failed or Cancelled (once per such change).
    void transferEnded(const TransferRecord &record);

private:
    void Put(const TransferRecord &record);
    void Remove(quint64 id);
    void UpdateTotals();

    QList<TransferRecord> records_;
    qint64 runningDone_ = 0;
    qint64 runningSize_ = 0;
    bool anyRunning_ = false;
    int runningDownloads_ = 0;
    int runningUploads_ = 0;
};

// A finished or failed transfer that ran this long or longer is worth a desktop notification when it ends
// unseen; shorter ones ended while the user was still looking.
constexpr qint64 kNotifiedTransferMs = 5000;
bool WorthNotifying(const TransferRecord &record);
