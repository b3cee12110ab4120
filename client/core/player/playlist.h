#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class StorageSession;

// One track of a playlist: a remote MP3 file (or a folder entry, whose path ends in "?Dir")
// and the tags the server reported for it.
struct TZpPlaylistItem {
    QString path; // folder and name joined by "/"
    QString artist;
    QString title; // the entry's name until the server's tags replace it
    QString album;
    QString year;
    int duration = 0; // seconds; 0 when unknown
    bool played = false;
};

// "artist - title" when both are set, else the file name without its ".mp3"; with the
// duration " (m:ss)" appended when it is known.
QString DisplayText(const TZpPlaylistItem &item, bool withDuration);
// "m:ss" (minutes wrap at 60), empty for an unknown duration.
QString DurationText(const TZpPlaylistItem &item);
// Reads a GETID3 answer (the text after "200 ") into the item: every field the answer
// lacks becomes empty (the duration 0); control characters in a value become blanks.
void ApplyTagReply(TZpPlaylistItem &item, const QString &fields);

// The tracks the player plays, the current one and which were played (for shuffle). Used
// on the main thread only.
class TZpPlaylist {
public:
    void AddItem(const TZpPlaylistItem &item);
    int Count() const { return static_cast<int>(items_.size()); }
    // An index out of range is logged and gives an empty item.
    TZpPlaylistItem GetItem(int index) const;
    QStringList DisplayList() const;

    int CurrentIndex() const { return current_; }
    // Makes a valid index current and marks it played; ignores any other.
    void SetCurrent(int index);
    QString CurrentText() const;

    bool AllPlayed() const;
    void ClearPlayed();
    bool IsPlayed(int index) const;

    // Asks the server for every track's tags, one GETID3 after another.
    void FetchTags(StorageSession &session);
    // Each path once, in the list's order.
    QStringList UniquePaths() const;
    // A GETID3 answer for the items that have the path (there may be none any more).
    void ApplyTags(const QString &path, const QString &fields);
    // Keeps the current index naming the same track; removing the current track leaves -1.
    void RemoveItem(int index);

private:
    QList<TZpPlaylistItem> items_;
    int current_ = 0;
};
