/*
 * Works out which track index comes next or before, without making it current; that is left to the
 * caller. NextIndex settles the cases in order: empty list, repeated track, shuffle, then list
 * order. The playlist is not const there because ShuffleNext may clear its played marks.
 */
#include "core/player/next_track.h"

#include "core/player/playlist.h"

#include <QList>
#include <QRandomGenerator>

int NextIndex(TZpPlaylist &playlist, RepeatMode repeat, bool shuffle, QRandomGenerator &random) {
    if (playlist.Count() == 0)
        return -1;
    if (repeat == RepeatMode::Track)
        return playlist.CurrentIndex();
    if (shuffle)
        return ShuffleNext(playlist, repeat, random);
    // After the current track was removed its index is -1, so this continues with track 0.
    if (playlist.CurrentIndex() < playlist.Count() - 1)
        return playlist.CurrentIndex() + 1;
    return repeat == RepeatMode::All ? 0 : -1;
}

int PreviousIndex(const TZpPlaylist &playlist, bool shuffle) {
    if (shuffle || playlist.Count() == 0)
        return -1;
    // A removed current track (-1) also starts again from the first.
    if (playlist.CurrentIndex() <= 0)
        return 0;
    return playlist.CurrentIndex() - 1;
}

int ShuffleNext(TZpPlaylist &playlist, RepeatMode repeat, QRandomGenerator &random) {
    const int count = playlist.Count();
    if (count == 0)
        return -1;
    if (playlist.AllPlayed()) {
        if (repeat != RepeatMode::All)
            return -1;
        // With the marks gone every track is eligible again, including the one just played.
        playlist.ClearPlayed();
        return static_cast<int>(random.bounded(count));
    }
    QList<int> unplayed;
    for (int i = 0; i < count; ++i)
        if (!playlist.IsPlayed(i))
            unplayed << i;
    // The list cannot be empty here, as AllPlayed was false. The draw picks a position, not a
    // track: with tracks 1, 4 and 6 unplayed, drawing 2 gives track 6.
    return unplayed.at(static_cast<int>(random.bounded(static_cast<int>(unplayed.size()))));
}
