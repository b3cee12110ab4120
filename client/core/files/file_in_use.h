#pragma once

#include <QString>

// Whether another process holds the file open for writing (a program still saving it).
// A read lease is refused while any writer has the file open; where leases are not
// offered (another owner's file, some file systems) the open files of the user's
// processes are looked at instead.
bool OpenForWritingElsewhere(const QString &path);

// Whether any process of the user's other than this one has the file open at all (read or
// write), judged by the open files listed in /proc.
bool OpenByAnyProcess(const QString &path);
