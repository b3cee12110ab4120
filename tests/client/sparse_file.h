#pragma once

// Large files for transfer tests, made at once: sparse, with a mark at every MiB (at least
// seven over the file) so that a block moved to the wrong place changes the digest.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

inline void SparseFile(const QString &path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
    for (qint64 at = 0; at + 32 < size; at += qMin(size / 7, qint64(1) << 20)) {
        file.seek(at);
        file.write("mark@" + QByteArray::number(at));
    }
}

// The SHA-256 of a file, empty when it can not be read.
inline QByteArray Digest(const QString &path) {
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result();
}
