#pragma once

class QRandomGenerator;
class TZpPlaylist;

enum class RepeatMode { Off = 0, All = 1, Track = 2 };

// Which track plays after the current one: -1 when playback ends. Shuffle picks among the
// tracks not yet played; once all were, repeat-all clears the marks for a new pass.
int NextIndex(TZpPlaylist &playlist, RepeatMode repeat, bool shuffle, QRandomGenerator &random);
// The track before the current one; the first stays first, and shuffle has none (-1).
int PreviousIndex(const TZpPlaylist &playlist, bool shuffle);
int ShuffleNext(TZpPlaylist &playlist, RepeatMode repeat, QRandomGenerator &random);
