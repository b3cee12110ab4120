// libFuzzer target: a search results file of any content. Besides the raw input, its pieces
// (split at "|") are sent as the values of a well-formed file with every key, so the value
// readers see everything the fuzzer finds.
#include "core/search/search_result.h"

#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>

namespace {

void Check(const QByteArray &text) {
    const QList<TZpSearchResult> results = ReadSearchResults(text);
    if (results.size() > kMaxSearchResults)
        __builtin_trap();
    for (const TZpSearchResult &result : results) {
        // Every match has a plain name and a folder path; nothing that could end a command.
        if (result.filename.isEmpty() || result.filename.contains(QLatin1Char('/')) ||
            result.path.isEmpty() || result.size < 0 || result.filename.size() > text.size() ||
            result.path.size() > text.size() + 1)
            __builtin_trap();
        for (const QString *value : {&result.filename, &result.path})
            for (const QChar c : *value)
                if (c.unicode() < 0x20)
                    __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool quiet = [] {
        QLoggingCategory::setFilterRules(QStringLiteral("*=false"));
        return true;
    }();
    (void)quiet;
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    Check(input);

    const QList<QByteArray> pieces = input.split('|');
    const auto piece = [&pieces](int i) { return pieces.value(i % pieces.size()); };
    QByteArray text = "[general]\ncount=" + piece(0) + "\n";
    for (int section = 0; section < 3; ++section) {
        text += "[" + QByteArray::number(section) + "]\ntype=" + piece(section * 6 + 1) +
                "\nfilename=" + piece(section * 6 + 2) + "\npath=" + piece(section * 6 + 3) +
                "\nsize=" + piece(section * 6 + 4) + "\ndate=" + piece(section * 6 + 5) +
                "\nisDirectory=" + piece(section * 6 + 6) + "\n";
    }
    Check(text);
    return 0;
}
