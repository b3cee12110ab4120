#include "core/files/copy_list_file.h"

#include "core/files/clipboard_lines.h"
#include "core/util/log.h"

#include <QFile>
#include <QSaveFile>

namespace {

// A copy list is a few lines per selected entry; anything far larger is not one.
constexpr qint64 kMaxCopyListBytes = 16 * 1024 * 1024;

} // namespace

QString CopyListPath(const QString &cacheFolder) {
    return cacheFolder + QStringLiteral("/copy.dat");
}

bool WriteCopyList(const QString &cacheFolder, const QStringList &lines) {
    // Written whole or not at all: another window may read it at any moment.
    QSaveFile file(CopyListPath(cacheFolder));
    if (!file.open(QIODevice::WriteOnly) || file.write(EncodeClipboardLines(lines)) < 0 || !file.commit()) {
        Log(QStringLiteral("Cannot write %1: %2").arg(CopyListPath(cacheFolder), file.errorString()));
        return false;
    }
    return true;
}

std::optional<QStringList> TakeCopyList(const QString &cacheFolder) {
    QFile file(CopyListPath(cacheFolder));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(kMaxCopyListBytes);
    file.close();
    file.remove();
    return DecodeClipboardLines(bytes);
}
