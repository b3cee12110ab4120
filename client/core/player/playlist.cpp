/*
 * Keeps the tracks in order together with the index of the current one and a played mark on each.
 * Tags are matched by path rather than by index, so an answer still finds its tracks after the
 * list has changed. Methods that take an index accept one out of range without failing.
 */
#include "core/player/playlist.h"

#include "core/session/storage_session.h"
#include "core/util/log.h"

#include <QSet>
#include <algorithm>

void TZpPlaylist::AddItem(const TZpPlaylistItem &item) {
    items_.append(item);
}

TZpPlaylistItem TZpPlaylist::GetItem(int index) const {
    if (index < 0 || index >= Count()) {
        Log(QStringLiteral("GetItem: Item not found (Index = %1)").arg(index));
        return {};
    }
    return items_.at(index);
}

QStringList TZpPlaylist::DisplayList() const {
    QStringList texts;
    texts.reserve(items_.size());
    for (const TZpPlaylistItem &item : items_)
        texts << DisplayText(item, true);
    return texts;
}

void TZpPlaylist::SetCurrent(int index) {
    if (index < 0 || index >= Count())
        return;
    current_ = index;
    // Shuffle relies on this mark, which stays until ClearPlayed.
    items_[index].played = true;
}

QString TZpPlaylist::CurrentText() const {
    // With no current track (-1) GetItem logs the index and gives an empty item, so the text is
    // empty.
    return DisplayText(GetItem(current_), false);
}

bool TZpPlaylist::AllPlayed() const {
    // Also true for an empty list.
    return std::all_of(items_.cbegin(), items_.cend(),
                       [](const TZpPlaylistItem &item) { return item.played; });
}

void TZpPlaylist::ClearPlayed() {
    for (TZpPlaylistItem &item : items_)
        item.played = false;
}

bool TZpPlaylist::IsPlayed(int index) const {
    return index >= 0 && index < Count() && items_.at(index).played;
}

void TZpPlaylist::FetchTags(StorageSession &session) {
    // Window messages run while each reply is awaited and may change the list: the paths are
    // taken first, and each answer goes to the items that still have that path.
    for (const QString &path : UniquePaths()) {
        const SiteReply reply = session.SendSiteCommand(QStringLiteral("GETID3"), path);
        if (reply.code == 200)
            ApplyTags(path, reply.text.mid(4));
    }
}

QStringList TZpPlaylist::UniquePaths() const {
    QStringList paths;
    // The set only answers whether a path was seen; the list keeps the order.
    QSet<QString> seen;
    for (const TZpPlaylistItem &item : items_)
        if (!seen.contains(item.path)) {
            seen.insert(item.path);
            paths << item.path;
        }
    return paths;
}

void TZpPlaylist::ApplyTags(const QString &path, const QString &fields) {
    // Goes on after a match, since the same file may be in the list more than once.
    for (TZpPlaylistItem &item : items_)
        if (item.path == path)
            ApplyTagReply(item, fields);
}

void TZpPlaylist::RemoveItem(int index) {
    if (index < 0 || index >= Count()) {
        Log(QStringLiteral("RemoveItem(%1): Invalid index").arg(index));
        return;
    }
    items_.removeAt(index);
    // With track 3 current, removing 1 makes it 2, removing 3 makes it -1, and removing 5 leaves
    // it at 3.
    if (index < current_)
        --current_;
    else if (index == current_)
        current_ = -1;
}
