// libFuzzer target: clipboard content of any kind, read as our copy and cut lines and as a
// file manager's copied files. Another program can put anything there.
#include "core/files/clipboard_lines.h"

#include <cstddef>
#include <cstdint>

namespace {

const QString kPasteFolder = QStringLiteral("/home/u/Paste");

void CheckEntryLines(const QStringList &lines) {
    const QString base = ClipboardBase(lines);
    for (const QString &line : lines) {
        const auto entry = ParseEntryLine(line);
        if (!entry)
            continue;
        if (entry->path.size() != line.size() - 2)
            __builtin_trap();
        // A pasted entry lands below the paste folder, as one more part for a cut.
        const QString cut = CutTarget(kPasteFolder, entry->path);
        if (!cut.startsWith(kPasteFolder + QLatin1Char('/')) ||
            cut.mid(kPasteFolder.size() + 1).contains(QLatin1Char('/')))
            __builtin_trap();
        // One pass of "//" to "/", as the server's paths are written: "////" stays "//".
        const QString copy = CopyTarget(kPasteFolder, base, entry->path);
        if (!copy.startsWith(kPasteFolder + QLatin1Char('/')))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = DecodeClipboardLines(input);
    for (const QString &line : lines)
        if (line.isEmpty() || line.contains(QLatin1Char('\n')) || line.contains(QChar(0)))
            __builtin_trap();
    // What a window writes, the other reads back line for line.
    if (DecodeClipboardLines(EncodeClipboardLines(lines)) != lines)
        __builtin_trap();
    CheckEntryLines(lines);

    for (const QStringList &paths : {LocalPathsFromUriList(input), LocalPathsFromCopiedFiles(input)})
        for (const QString &path : paths)
            if (!path.startsWith(QLatin1Char('/')))
                __builtin_trap();
    return 0;
}
