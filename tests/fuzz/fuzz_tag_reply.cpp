// libFuzzer target: a server's tag answer of any content read into a playlist item.
#include "core/player/playlist.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString fields = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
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
    return 0;
}
