/*
 * Remembers what an opened copy looked like on disk, so that later code can tell whether it was
 * changed since. NoteOpenedCopy writes size, modification time and inode into a note beside the
 * copy, and OpenedCopyChanged compares that note with the file as it is now. Cleaning the cache
 * folder and listing the kept copies both rest on that comparison. They expect each copy in a
 * folder of its own, because the note has one fixed name and describes a single file.
 */
#include "core/files/opened_copies.h"

#include "core/files/file_in_use.h"
#include "core/util/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <optional>

#include <sys/stat.h>

namespace {

const QString kNoteName = QStringLiteral(".opened-copy");

struct CopyState {
    qint64 size = -1;
    // As text: a JSON number cannot hold nanoseconds or every inode number exactly.
    QString modified; // nanoseconds since the epoch
    QString inode;    // a copy replaced by a rename has another one
};

// Gives nothing when the path cannot be examined or is not a regular file, so callers treat a
// folder of that name like a missing copy.
std::optional<CopyState> StateOf(const QString &path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    // Seconds are widened to 64 bits before multiplying, as the product does not fit in 32. 5 s
    // and 20 ns give 5000000020.
    const qint64 nanoseconds = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return CopyState{qint64(info.st_size), QString::number(nanoseconds), QString::number(info.st_ino)};
}

// A missing or unparsable note gives an empty object, whose values read as empty strings.
QJsonObject ReadNote(const QString &openFolder) {
    QFile file(openFolder + QLatin1Char('/') + kNoteName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

void NoteOpenedCopy(const QString &localPath, const QString &account, const QString &remotePath) {
    const std::optional<CopyState> state = StateOf(localPath);
    if (!state)
        return;
    const QString folder = QFileInfo(localPath).absolutePath();
    // Read before the note is replaced: an empty account or remote path keeps the value noted
    // earlier, so a caller can refresh the state knowing only the local path.
    const QJsonObject earlier = ReadNote(folder);
    QJsonObject note;
    note.insert(QStringLiteral("account"),
                account.isEmpty() ? earlier.value(QStringLiteral("account")).toString() : account);
    note.insert(QStringLiteral("remote"),
                remotePath.isEmpty() ? earlier.value(QStringLiteral("remote")).toString() : remotePath);
    note.insert(QStringLiteral("file"), QFileInfo(localPath).fileName());
    note.insert(QStringLiteral("size"), state->size);
    note.insert(QStringLiteral("modified"), state->modified);
    note.insert(QStringLiteral("inode"), state->inode);
    // QSaveFile replaces the old note only on commit, so a failed write leaves the earlier one in
    // place.
    QSaveFile file(folder + QLatin1Char('/') + kNoteName);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(note).toJson()) < 0 || !file.commit())
        Log(QStringLiteral("Cannot note the opened copy in \"%1\"").arg(folder));
}

// Without a note the folder counts as unchanged. A note that cannot be read or lacks valid fields
// counts as changed, so that doubt keeps the copy instead of deleting it.
bool OpenedCopyChanged(const QString &openFolder) {
    QFile file(openFolder + QLatin1Char('/') + kNoteName);
    if (!file.exists())
        return false;
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QJsonObject note = QJsonDocument::fromJson(file.readAll()).object();
    const QString name = note.value(QStringLiteral("file")).toString();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String("..") ||
        !note.value(QStringLiteral("size")).isDouble() || !note.value(QStringLiteral("modified")).isString())
        return true;
    const std::optional<CopyState> now = StateOf(openFolder + QLatin1Char('/') + name);
    if (!now)
        return false; // the copy is gone: nothing left to keep
    return now->size != note.value(QStringLiteral("size")).toInteger() ||
           now->modified != note.value(QStringLiteral("modified")).toString() ||
           now->inode != note.value(QStringLiteral("inode")).toString();
}

void RemoveOpenedCopy(const QString &localPath) {
    const QString folder = QFileInfo(localPath).absolutePath();
    // The folder goes last because rmdir only removes an empty one; if a program left other files
    // there, the folder stays with them.
    QFile::remove(localPath);
    QFile::remove(folder + QLatin1Char('/') + kNoteName);
    QDir().rmdir(folder);
}

QStringList DeleteCacheFolderKeepingChangedCopies(const QString &cacheFolder) {
    QStringList kept;
    const QFileInfoList entries =
        QDir(cacheFolder)
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder takes the other branch, where only the link is removed and its target
        // stays untouched.
        if (entry.isDir() && !entry.isSymLink()) {
            if (OpenedCopyChanged(entry.filePath())) {
                kept << entry.filePath();
                Log(QStringLiteral("Kept a changed copy that was never saved back: ") + entry.filePath());
                continue;
            }
            // An unchanged copy can still be open in a program that saves it later, so it is kept
            // too. Without a note the name is empty and the folder is deleted.
            const QString name = ReadNote(entry.filePath()).value(QStringLiteral("file")).toString();
            if (!name.isEmpty() && OpenByAnyProcess(entry.filePath() + QLatin1Char('/') + name)) {
                kept << entry.filePath();
                Log(QStringLiteral("Kept a copy a program still has open: ") + entry.filePath());
                continue;
            }
            QDir(entry.filePath()).removeRecursively();
        } else {
            QFile::remove(entry.filePath());
        }
    }
    if (kept.isEmpty())
        QDir().rmdir(cacheFolder);
    return kept;
}

QList<KeptCopy> KeptCopiesOf(const QString &cacheFolder, const QString &account) {
    QList<KeptCopy> copies;
    const QFileInfoList folders = QDir(cacheFolder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &folder : folders) {
        if (folder.isSymLink() || !OpenedCopyChanged(folder.filePath()))
            continue;
        const QJsonObject note = ReadNote(folder.filePath());
        const QString name = note.value(QStringLiteral("file")).toString();
        const QString remote = note.value(QStringLiteral("remote")).toString();
        const QString localPath = folder.filePath() + QLatin1Char('/') + name;
        // OpenedCopyChanged is also true for a damaged note, so the fields are checked again here.
        // A name with a slash could point outside the folder, and a copy still open elsewhere may
        // not be finished.
        if (note.value(QStringLiteral("account")).toString() != account || remote.isEmpty() || name.isEmpty() ||
            name.contains(QLatin1Char('/')) || !QFileInfo(localPath).isFile() || OpenByAnyProcess(localPath))
            continue;
        copies.append({localPath, remote});
    }
    return copies;
}
