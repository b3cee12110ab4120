#pragma once

#include <QString>

// Opens a remote file of the current folder in its local program (download first).
class FileOpener {
public:
    virtual ~FileOpener() = default;
    // `lockName` names the entry the edit lock is taken for; usually the same as `name`.
    virtual void OpenRemoteFile(const QString &name, const QString &lockName) = 0;
};
