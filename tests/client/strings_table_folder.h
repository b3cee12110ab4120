#pragma once

// A program folder of the test's own whose strings table holds only the given lines: the
// texts a test compares stay fixed whatever the shipped table says.
#include "core/util/process_services.h"
#include "core/util/tables.h"
#include "test_support.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTest>

class StringsTableFolder {
public:
    explicit StringsTableFolder(const QByteArray &lines) {
        const QString folder = QString::fromStdString(dir_.path().string()) + "/";
        QDir().mkpath(folder + "data/z2");
        QFile strings(folder + "data/z2/strings.txt");
        if (!strings.open(QIODevice::WriteOnly) || strings.write(lines) != lines.size())
            qFatal("cannot write the test's strings table");
        strings.close();
        SetProgramFolderOverride(folder);
        ReloadTables();
    }
    ~StringsTableFolder() {
        SetProgramFolderOverride({});
        ReloadTables();
    }
    StringsTableFolder(const StringsTableFolder &) = delete;
    StringsTableFolder &operator=(const StringsTableFolder &) = delete;

private:
    testsupport::TempDir dir_;
};
