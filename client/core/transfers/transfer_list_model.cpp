/*
 * Mirrors the records of a TransferSource as table rows. The source's added and changed signals
 * both end in Put, which inserts a row or overwrites the one with the same id, and its removed
 * signal ends in Remove; data turns the stored copies into texts and role values for the view.
 * Both paths recompute the running totals once the rows are up to date. Rows are added and removed
 * between the begin and end calls, because attached views rely on them to keep their indexes
 * valid.
 */
#include "core/transfers/transfer_list_model.h"

#include "core/transfers/transfer_source.h"
#include "core/transfers/transfer_texts.h"
#include "core/util/tables.h"

#include <algorithm>

TransferListModel::TransferListModel(TransferSource &source, QObject *parent) : QAbstractTableModel(parent) {
    connect(&source, &TransferSource::transferAdded, this, &TransferListModel::Put);
    connect(&source, &TransferSource::transferChanged, this, &TransferListModel::Put);
    connect(&source, &TransferSource::transferRemoved, this, &TransferListModel::Remove);
    // Transfers the source already holds fill the list without a transferEnded, even those that
    // have ended.
    records_ = source.Records();
    UpdateTotals();
}

int TransferListModel::rowCount(const QModelIndex &parent) const {
    // A table's cells have no children, so a valid parent gets 0 rows.
    return parent.isValid() ? 0 : int(records_.size());
}

int TransferListModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TransferListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= records_.size())
        return {};
    const TransferRecord &record = records_.at(index.row());
    switch (role) {
    case IdRole:
        return QVariant::fromValue(record.id);
    case PerMilleRole:
        return TransferPerMille(record);
    case StateRole:
        return int(record.state);
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn || index.column() == SpeedColumn || index.column() == TimeLeftColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ToolTipRole:
        // The cell shows the server folder, its tooltip the local path.
        if (index.column() == FolderColumn)
            return record.localPath;
        if (index.column() == StateColumn)
            return TransferStateText(record);
        return {};
    case Qt::DisplayRole:
        break;
    default:
        return {};
    }
    switch (index.column()) {
    case NameColumn:
        return record.name;
    case FolderColumn:
        return record.remoteFolder;
    case SizeColumn:
        return TransferSizeText(record);
    case ProgressColumn:
        return TransferProgressText(record);
    case SpeedColumn:
        return TransferSpeedText(record);
    case TimeLeftColumn:
        return TransferTimeLeftText(record);
    case StateColumn:
        return TransferStateText(record);
    default:
        return {};
    }
}

QVariant TransferListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // Must stay in the order of Column, since the section number picks the key.
    static const char *const keys[ColumnCount] = {
        "transfers.col.name",  "transfers.col.folder",   "transfers.col.size",  "transfers.col.progress",
        "transfers.col.speed", "transfers.col.timeleft", "transfers.col.state",
    };
    return section >= 0 && section < ColumnCount ? GetText(QString::fromLatin1(keys[section])) : QVariant();
}

int TransferListModel::RowOf(quint64 id) const {
    const auto found = std::find_if(records_.cbegin(), records_.cend(),
                                    [id](const TransferRecord &r) { return r.id == id; });
    return found == records_.cend() ? -1 : int(found - records_.cbegin());
}

bool TransferListModel::HasEnded() const {
    return std::any_of(records_.cbegin(), records_.cend(), [](const TransferRecord &r) { return r.Ended(); });
}

// An announcement of an id the list does not hold yet adds it, whichever signal carried it:
// the list never misses a transfer because it was built between two signals.
void TransferListModel::Put(const TransferRecord &record) {
    const int row = RowOf(record.id);
    bool ended = record.Ended();
    if (row < 0) {
        beginInsertRows(QModelIndex(), int(records_.size()), int(records_.size()));
        records_.append(record);
        endInsertRows();
    } else {
        // Only the change from not ended to ended counts, so the old row is read before it is
        // overwritten. A Failed record announced twice signals once; one that was announced as
        // Queued in between signals again.
        ended = ended && !records_.at(row).Ended();
        records_[row] = record;
        emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    }
    // Totals first, so a receiver of transferEnded reads them without this transfer.
    UpdateTotals();
    if (ended)
        emit transferEnded(record);
}

void TransferListModel::Remove(quint64 id) {
    const int row = RowOf(id);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    records_.removeAt(row);
    endRemoveRows();
    UpdateTotals();
}

void TransferListModel::UpdateTotals() {
    qint64 done = 0, size = 0;
    int downloads = 0, uploads = 0;
    for (const TransferRecord &record : std::as_const(records_)) {
        if (record.state != TransferRecord::State::Running && record.state != TransferRecord::State::Resuming)
            continue;
        ++(record.direction == TransferRecord::Direction::Download ? downloads : uploads);
        // A transfer of unknown size counts as running but adds no bytes to either sum: its -1
        // would falsify the total.
        if (record.size < 0)
            continue;
        // Bytes beyond the stated size are cut off, so the sum done cannot pass the sum of sizes:
        // 120 done of 100 adds 100 to both.
        done += qMin(record.done, record.size);
        size += record.size;
    }
    const bool any = downloads + uploads > 0;
    // anyRunning_ follows from the two counts and needs no comparison of its own. Changes that
    // leave all four numbers as they were emit nothing.
    if (done == runningDone_ && size == runningSize_ && downloads == runningDownloads_ &&
        uploads == runningUploads_)
        return;
    runningDone_ = done;
    runningSize_ = size;
    anyRunning_ = any;
    runningDownloads_ = downloads;
    runningUploads_ = uploads;
    emit runningChanged();
}

bool WorthNotifying(const TransferRecord &record) {
    // A cancel is the user's own doing: nothing to tell.
    const bool told =
        record.state == TransferRecord::State::Finished || record.state == TransferRecord::State::Failed;
    // A transfer that failed before its first byte has no valid start time and is not told. The
    // limit itself counts: 5000 ms is told, 4999 ms is not.
    return told && record.started.isValid() && record.ended.isValid() &&
           record.started.msecsTo(record.ended) >= kNotifiedTransferMs;
}
