#pragma once

#include <QString>

// A size as the file list shows it: bytes below 1 KiB, else KiB, MiB or GiB with two
// decimals in the locale's form, each followed by its unit text.
QString FormatSize(qint64 size);
