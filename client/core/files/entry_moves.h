#pragma once

#include "core/files/transferred_entry_guard.h"

#include <QObject>
#include <QStringList>

class FileChanges;
class StorageSession;

// Moving entries of the current folder into one of its folders (or to the parent) on the
// server, as a drag onto a folder entry of the list asks: an entry of that name at the
// target is replaced only when the user says so, shared folders and names that would reach
// outside the folder stay where they are, and the folder is listed again afterwards. Nothing
// moves while a transfer works on a moved entry or on the place it would go.
class EntryMoves : public QObject {
    Q_OBJECT
public:
    EntryMoves(StorageSession &session, FileChanges &changes, QObject *parent = nullptr);

    // Moves the named entries into the folder entry `target` of the current folder, or to
    // the parent for "..". Does nothing unless the session lets work start now.
    void MoveOnto(const QStringList &names, const QString &target);

    void SetTransferGuard(TransferredEntryGuard guard) { guard_ = std::move(guard); }

    // The folder `target` names, as a full remote path, seen from `folder`.
    static QString TargetFolder(const QString &folder, const QString &target);

private:
    StorageSession &session_;
    FileChanges &changes_;
    TransferredEntryGuard guard_;
};
