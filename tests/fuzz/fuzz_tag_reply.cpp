// libFuzzer target: a server's tag answer of any content read into a playlist item. The keys
// are searched inside Qt, which gives the fuzzer no hints: besides the raw input, its pieces
// (split at "|") are also sent as the values of an answer with every key.
#include "core/player/playlist.h"

#include <cstddef>
#include <cstdint>

namespace {

void Check(const QString &fields) {
    TZpPlaylistItem item;
    item.path = QStringLiteral("/home/u/song.mp3");
    ApplyTagReply(item, fields);
    // Values are pieces of the answer without line breaks; the duration is never negative.
    for (const QString *value : {&item.title, &item.artist, &item.album, &item.year})
        if (value->size() > fields.size() || value->contains(QLatin1Char('\n')) ||
            value->contains(QLatin1Char('\r')))
            __builtin_trap();
    if (item.duration < 0 || (item.duration > 0 && DurationText(item).isEmpty()))
        __builtin_trap();
    (void)DisplayText(item, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Check(raw);
    static const char *const keys[] = {"title=", "\\&artist=", "\\&album=", "\\&year=", "\\&duration="};
    QString answer;
    const QStringList pieces = raw.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < pieces.size(); ++i)
        answer += QLatin1String(keys[i % 5]) + pieces.at(i);
    Check(answer);
    return 0;
}
