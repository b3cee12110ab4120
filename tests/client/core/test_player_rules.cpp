// The player's rules without a server: the playlist and its texts, the tag answer, the
// next-track rules and the stream queue.
#include "core/player/next_track.h"
#include "core/player/playlist.h"
#include "core/player/playlist_builder.h"
#include "core/player/stream_queue.h"
#include "core/util/log.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// Exercises the player's playlist, tag parsing, track choice and stream queue as plain objects and
// functions. Track and Playlist build the input, while LogCapture and TraceCapture collect what
// the code reports. NextIndex only proposes an index; the caller passes it to SetCurrent, which
// marks the track as played and so narrows later shuffle picks. Random generators get fixed seeds,
// so a failing order can be repeated.
TZpPlaylistItem Track(const QString &path, const QString &artist = {}, const QString &title = {},
                      int duration = 0) {
    TZpPlaylistItem item;
    item.path = path;
    item.artist = artist;
    item.title = title;
    item.duration = duration;
    return item;
}

// A playlist of `count` tracks "/home/u/0.mp3" ... with `current` made current.
TZpPlaylist Playlist(int count, int current = 0) {
    TZpPlaylist playlist;
    for (int i = 0; i < count; ++i)
        playlist.AddItem(Track(QStringLiteral("/home/u/%1.mp3").arg(i)));
    // This also marks the track as played, so a list that is not empty starts with one mark. With
    // no tracks the index is out of range and the call changes nothing.
    playlist.SetCurrent(current);
    return playlist;
}

// What the trace channel of the stream queue wrote while it lived.
class TraceCapture {
public:
    TraceCapture() {
        // A Qt message handler is a plain function without a context argument, so it finds the
        // list through this static pointer. Two captures alive at the same time would therefore
        // get in each other's way.
        lines_ = &lines;
        previous_ = qInstallMessageHandler(&TraceCapture::Handler);
    }
    ~TraceCapture() {
        // The old handler goes back first, so that new messages no longer come here when the
        // pointer is cleared.
        qInstallMessageHandler(previous_);
        lines_ = nullptr;
    }
    QStringList lines;

private:
    static void Handler(QtMsgType, const QMessageLogContext &context, const QString &message) {
        // Messages of other categories are dropped while a capture lives; they are not passed on
        // to the previous handler.
        if (lines_ && QByteArray(context.category) == "quorix.player.streams")
            *lines_ << message;
    }
    static inline QStringList *lines_ = nullptr;
    QtMessageHandler previous_ = nullptr;
};

} // namespace

class PlayerRulesTest : public QObject {
    Q_OBJECT

private slots:
    void itemTexts_data() {
        QTest::addColumn<TZpPlaylistItem>("item");
        QTest::addColumn<QString>("listed");  // DisplayText with the duration
        QTest::addColumn<QString>("current"); // without
        QTest::addColumn<QString>("duration");
        const QString song = QStringLiteral("/home/u/Music/song.mp3");
        // 125 s is 2 minutes and 5 seconds, and the seconds are padded to two digits.
        QTest::newRow("125 s") << Track(song, {}, {}, 125) << "song (2:05)"
                               << "song"
                               << "2:05";
        QTest::newRow("artist and title") << Track(song, "B", "A", 61) << "B - A (1:01)"
                                          << "B - A"
                                          << "1:01";
        // Artist and title are shown only when both are set. With one of them missing, the file
        // name without folder and extension takes their place.
        QTest::newRow("artist without title") << Track(song, "B") << "song"
                                              << "song"
                                              << "";
        QTest::newRow("title without artist") << Track(song, {}, "A") << "song"
                                              << "song"
                                              << "";
        QTest::newRow("upper-case extension") << Track("/home/u/LOUD.MP3") << "LOUD"
                                              << "LOUD"
                                              << "";
        // The name is cut at .mp3 in any letter case even when more text follows, so the .bak goes
        // as well.
        QTest::newRow("extension inside the name") << Track("/home/u/a.Mp3.bak") << "a"
                                                   << "a"
                                                   << "";
        QTest::newRow("no extension") << Track("/home/u/readme") << "readme"
                                      << "readme"
                                      << "";
        QTest::newRow("no folder") << Track("bare.mp3", {}, {}, 59) << "bare (0:59)"
                                   << "bare"
                                   << "0:59";
        // 3665 s is 61 minutes and 5 seconds. The minutes are taken modulo 60 and no hours are
        // shown, which leaves 1:05.
        QTest::newRow("minutes wrap at an hour") << Track(song, {}, {}, 3600 + 65) << "song (1:05)"
                                                 << "song"
                                                 << "1:05";
        // A duration below zero is treated like an unknown one: no text and no empty brackets
        // after the name.
        QTest::newRow("negative duration") << Track(song, {}, {}, -5) << "song"
                                           << "song"
                                           << "";
    }
    void itemTexts() {
        QFETCH(TZpPlaylistItem, item);
        QFETCH(QString, listed);
        QFETCH(QString, current);
        QFETCH(QString, duration);
        QCOMPARE(DisplayText(item, true), listed);
        QCOMPARE(DisplayText(item, false), current);
        QCOMPARE(DurationText(item), duration);

        // The playlist must give the same texts: its list with durations, its current text
        // without. The added item is current without a SetCurrent call, because a new playlist's
        // index is already 0.
        TZpPlaylist playlist;
        playlist.AddItem(item);
        QCOMPARE(playlist.DisplayList(), QStringList{listed});
        QCOMPARE(playlist.CurrentText(), current);
    }

    // Removing keeps the current index on the same track; removing the current one leaves -1.
    void removeItemKeepsTheCurrentTrack_data() {
        QTest::addColumn<QList<int>>("removals");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("currentPath"); // empty when none is current
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("logged");
        // The list starts with three tracks and index 2 current. Removing index 0 moves the
        // current track down to index 1.
        QTest::newRow("below the current") << QList<int>{0} << 1 << "/home/u/2.mp3" << 2 << "";
        // After the first removal the current track is at index 1, so the second removal hits it.
        // Indexes in the list refer to the playlist as it is at that moment.
        QTest::newRow("below, then the current") << QList<int>{0, 1} << -1 << "" << 1 << "";
        QTest::newRow("the current") << QList<int>{2} << -1 << "" << 2 << "";
        // Index 3 equals the count and is the first invalid one. The list stays untouched and one
        // line is logged.
        QTest::newRow("past the end")
            << QList<int>{3} << 2 << "/home/u/2.mp3" << 3 << "RemoveItem(3): Invalid index";
        QTest::newRow("negative") << QList<int>{-1} << 2 << "/home/u/2.mp3" << 3
                                  << "RemoveItem(-1): Invalid index";
    }
    void removeItemKeepsTheCurrentTrack() {
        QFETCH(QList<int>, removals);
        QFETCH(int, current);
        QFETCH(QString, currentPath);
        QFETCH(int, count);
        QFETCH(QString, logged);
        TZpPlaylist playlist = Playlist(3, 2);
        LogCapture log;
        for (int index : removals)
            playlist.RemoveItem(index);
        QCOMPARE(playlist.CurrentIndex(), current);
        QCOMPARE(playlist.Count(), count);
        // With -1 there is no track to read, and GetItem would only log and return an empty item.
        if (current >= 0)
            QCOMPARE(playlist.GetItem(current).path, currentPath);
        QCOMPARE(log.Lines().filter(QStringLiteral("RemoveItem")),
                 logged.isEmpty() ? QStringList() : QStringList{logged});
    }

    void getItemOutOfRangeLogsAndGivesAnEmptyItem() {
        const TZpPlaylist playlist = Playlist(2);
        LogCapture log;
        // Covers the first index past the end, one far beyond it and a negative one.
        for (int index : {2, 99, -1}) {
            const TZpPlaylistItem item = playlist.GetItem(index);
            QVERIFY(item.path.isEmpty() && item.title.isEmpty() && item.duration == 0 && !item.played);
            QVERIFY2(log.Contains(QStringLiteral("GetItem: Item not found (Index = %1)").arg(index)),
                     qPrintable(log.Lines().join('\n')));
        }
        QCOMPARE(playlist.GetItem(1).path, QString("/home/u/1.mp3"));
        // The valid read in between must not log, so the count stays at one line per bad index.
        QCOMPARE(log.CountContaining("GetItem"), 3);
    }

    void playedMarks() {
        TZpPlaylist empty;
        // With no tracks there is none left unplayed, so an empty list counts as fully played.
        QVERIFY(empty.AllPlayed());
        // The index is 0 even without tracks, so it does not prove that a track exists. Code that
        // needs one has to look at the count too.
        QCOMPARE(empty.CurrentIndex(), 0);
        empty.SetCurrent(0);
        QCOMPARE(empty.CurrentIndex(), 0);

        TZpPlaylist playlist = Playlist(3, 1);
        // Only the track made current by the helper carries a mark. Indexes outside the list count
        // as not played.
        QVERIFY(playlist.IsPlayed(1) && !playlist.IsPlayed(0) && !playlist.IsPlayed(2));
        QVERIFY(!playlist.IsPlayed(-1) && !playlist.IsPlayed(3));
        playlist.SetCurrent(3); // ignored
        playlist.SetCurrent(-1);
        QCOMPARE(playlist.CurrentIndex(), 1);
        playlist.SetCurrent(0);
        playlist.SetCurrent(2);
        // Track 1 was marked by the helper, 0 and 2 by the two calls above; marks stay when the
        // current track moves on.
        QVERIFY(playlist.AllPlayed());
        playlist.ClearPlayed();
        // Clearing takes the mark from the current track as well, but leaves the current index
        // where it was.
        QVERIFY(!playlist.IsPlayed(0) && !playlist.IsPlayed(1) && !playlist.IsPlayed(2));
        QCOMPARE(playlist.CurrentIndex(), 2);
    }

    // Every field the answer lacks becomes empty; each item starts with other values.
    void tagReply_data() {
        QTest::addColumn<QString>("fields");
        QTest::addColumn<QStringList>("expected"); // title, artist, album, year
        QTest::addColumn<int>("duration");
        const QString longText(10'000, QLatin1Char('x'));
        // The backslash is doubled for C++; the text itself holds \& between fields. The last
        // field may end with a lone backslash or simply with the text, as the next row shows.
        QTest::newRow("all, each ended") << "title=A\\&artist=B\\&album=C\\&year=1999\\&duration=61\\"
                                         << QStringList{"A", "B", "C", "1999"} << 61;
        QTest::newRow("all, the last unended") << "title=A\\&artist=B\\&album=C\\&year=1999\\&duration=61"
                                               << QStringList{"A", "B", "C", "1999"} << 61;
        QTest::newRow("blanks around values")
            << "title=  A b \\&artist= B\\&duration= 7 " << QStringList{"A b", "B", "", ""} << 7;
        QTest::newRow("keys in any case") << "TITLE=A\\&Artist=B\\&ALBUM=C\\&Year=2000\\&DURATION=5"
                                          << QStringList{"A", "B", "C", "2000"} << 5;
        // The artist comes twice here, and the later value counts: B replaces X.
        QTest::newRow("no title") << "artist=X\\&artist=B\\&album=C\\&year=1999\\&duration=61"
                                  << QStringList{"", "B", "C", "1999"} << 61;
        QTest::newRow("no artist") << "title=A\\&album=C\\&year=1999\\&duration=61"
                                   << QStringList{"A", "", "C", "1999"} << 61;
        QTest::newRow("no album") << "title=A\\&artist=B\\&year=1999\\&duration=61"
                                  << QStringList{"A", "B", "", "1999"} << 61;
        QTest::newRow("no year") << "title=A\\&artist=B\\&album=C\\&duration=61"
                                 << QStringList{"A", "B", "C", ""} << 61;
        QTest::newRow("no duration") << "title=A\\&artist=B\\&album=C\\&year=1999"
                                     << QStringList{"A", "B", "C", "1999"} << 0;
        // Text that is not wholly a number gives 0; the leading 1 is not taken on its own.
        QTest::newRow("duration not a number")
            << "title=A\\&duration=1:05" << QStringList{"A", "", "", ""} << 0;
        // The value does not fit an int. It must become 0, not a number cut down to some other
        // length.
        QTest::newRow("duration too large")
            << "title=A\\&duration=99999999999999" << QStringList{"A", "", "", ""} << 0;
        QTest::newRow("duration negative") << "title=A\\&duration=-3" << QStringList{"A", "", "", ""} << 0;
        QTest::newRow("empty answer") << "" << QStringList{"", "", "", ""} << 0;
        // Each carriage return and line feed becomes one blank, and then the ends are trimmed. So
        // Line\r\nTwo keeps two blanks in the middle, B\r\n becomes B, and 19\r99 becomes 19 99.
        QTest::newRow("line ends inside values")
            << "title=Line\r\nTwo\\&artist=B\r\n\\&album=\nC\\&year=19\r99\\&duration=6\r\n"
            << QStringList{"Line  Two", "B", "C", "19 99"} << 6;
        QTest::newRow("10,000 characters") << "title=" + longText + "\\&artist=" + longText + "\\&duration=3"
                                           << QStringList{longText, longText, "", ""} << 3;
    }
    void tagReply() {
        QFETCH(QString, fields);
        QFETCH(QStringList, expected);
        QFETCH(int, duration);
        TZpPlaylistItem item = Track("/home/u/song.mp3", "old artist", "old title", 300);
        item.album = "old album";
        item.year = "1900";
        ApplyTagReply(item, fields);
        QCOMPARE((QStringList{item.title, item.artist, item.album, item.year}), expected);
        QCOMPARE(item.duration, duration);
        // The path is the track's identity and must survive, whatever the answer holds.
        QCOMPARE(item.path, QString("/home/u/song.mp3"));
    }

    // MP3 files in any letter case and folder entries become tracks titled by their names.
    void itemsFromNames() {
        // Four names are left out or kept by their ending alone: x.mp3.txt ends in something else,
        // mp3 has no dot, and notes.txt and the empty name are no tracks. Sub?Dir is a folder
        // entry, whose path keeps the whole text while its title stops at the question mark.
        const QStringList names{"a.mp3",     "B.MP3",     "notes.txt", "Sub?Dir",
                                "x.mp3.txt", "Mix/c.Mp3", "mp3",       ""};
        QStringList made;
        for (const TZpPlaylistItem &item : PlaylistItems("/home/u", names)) {
            QVERIFY(item.artist.isEmpty() && item.duration == 0 && !item.played);
            made << item.path + " | " + item.title;
        }
        // The order of the names is kept, and a title keeps its subfolder and extension.
        QCOMPARE(made, (QStringList{"/home/u/a.mp3 | a.mp3", "/home/u/B.MP3 | B.MP3", "/home/u/Sub?Dir | Sub",
                                    "/home/u/Mix/c.Mp3 | Mix/c.Mp3"}));
    }

    void nextAndPrevious_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("previous");
        const int off = int(RepeatMode::Off), all = int(RepeatMode::All), track = int(RepeatMode::Track);
        // Going back from the first track stays on it; it does not wrap round to the last.
        QTest::newRow("first, off") << 3 << 0 << off << 1 << 0;
        QTest::newRow("middle, off") << 3 << 1 << off << 2 << 0;
        QTest::newRow("last, off: playback ends") << 3 << 2 << off << -1 << 1;
        QTest::newRow("last, all: the first again") << 3 << 2 << all << 0 << 1;
        QTest::newRow("middle, all") << 3 << 1 << all << 2 << 0;
        // Repeating one track affects only the next index. The previous one still steps back from
        // 2 to 1.
        QTest::newRow("last, track: the same") << 3 << 2 << track << 2 << 1;
        QTest::newRow("first, track") << 3 << 0 << track << 0 << 0;
        QTest::newRow("one track, all") << 1 << 0 << all << 0 << 0;
        QTest::newRow("one track, off") << 1 << 0 << off << -1 << 0;
        // An empty list reports 0 as its current index, yet both directions must answer -1 in each
        // repeat mode, since there is no track 0 to play.
        QTest::newRow("empty, off") << 0 << 0 << off << -1 << -1;
        QTest::newRow("empty, all") << 0 << 0 << all << -1 << -1;
        QTest::newRow("empty, track") << 0 << 0 << track << -1 << -1;
    }
    void nextAndPrevious() {
        QFETCH(int, count);
        QFETCH(int, current);
        QFETCH(int, repeat);
        QFETCH(int, next);
        QFETCH(int, previous);
        TZpPlaylist playlist = Playlist(count, current);
        // The signature asks for a generator, but without shuffle the expected index does not
        // depend on it.
        QRandomGenerator random(1);
        QCOMPARE(NextIndex(playlist, RepeatMode(repeat), false, random), next);
        QCOMPARE(PreviousIndex(playlist, false), previous);
        // With the second argument set there is no previous track in these rows, wherever the
        // current one is.
        QCOMPARE(PreviousIndex(playlist, true), -1);
        // Repeating one track takes priority over shuffle. The empty list is left out because it
        // gives -1, while its current index is 0.
        if (repeat == int(RepeatMode::Track) && count > 0)
            QCOMPARE(NextIndex(playlist, RepeatMode::Track, true, random), current);
    }

    void previousAfterTheCurrentTrackWasRemoved() {
        TZpPlaylist playlist = Playlist(3, 1);
        playlist.RemoveItem(1);
        // Removing the current track left the index at -1. Going back lands on 0, and going
        // forward gives -1 + 1 = 0 too, so playback can start again from the top.
        QCOMPARE(PreviousIndex(playlist, false), 0);
        QRandomGenerator random(1);
        QCOMPARE(NextIndex(playlist, RepeatMode::Off, false, random), 0);
    }

    // Shuffle plays every track once; repeat all then starts a new pass, otherwise it ends.
    void shufflePlaysEachTrackOncePerPass_data() {
        QTest::addColumn<int>("repeat");
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {1u, 7u, 12345u}) {
            QTest::addRow("off, seed %u", seed) << int(RepeatMode::Off) << seed;
            QTest::addRow("all, seed %u", seed) << int(RepeatMode::All) << seed;
        }
    }
    void shufflePlaysEachTrackOncePerPass() {
        QFETCH(int, repeat);
        QFETCH(quint32, seed);
        constexpr int kTracks = 6;
        TZpPlaylist playlist = Playlist(kTracks, 2);
        QRandomGenerator random(seed);
        // Without repeat there is only one pass to follow; with repeat all, three passes show that
        // the marks are cleared more than once.
        const int passes = repeat == int(RepeatMode::All) ? 3 : 1;
        // Track 2 is already current and marked, so it counts as the first track of the first
        // pass.
        QSet<int> pass{2};
        // The starting track takes one place, so 5 picks complete a single pass of 6, and 17 picks
        // complete three passes, 17 + 1 = 18.
        for (int pick = 0; pick < passes * kTracks - 1; ++pick) {
            const int next = NextIndex(playlist, RepeatMode(repeat), true, random);
            QVERIFY2(next >= 0 && next < kTracks, qPrintable(QString::number(next)));
            // The previous pass is complete, so this pick opens a new one. NextIndex must have
            // cleared the marks itself, and the picked track is still unmarked because SetCurrent
            // comes later.
            if (pass.size() == kTracks) {
                QVERIFY2(!playlist.IsPlayed(next) && !playlist.AllPlayed(), "a new pass clears the marks");
                pass.clear();
            }
            QVERIFY2(!pass.contains(next), qPrintable(QStringLiteral("%1 twice in a pass").arg(next)));
            pass.insert(next);
            // This marks the pick as played. Without it NextIndex would keep choosing from the
            // same tracks and could return one twice.
            playlist.SetCurrent(next);
        }
        QCOMPARE(pass.size(), kTracks);
        // All tracks are marked at this point: without repeat the answer is -1, with repeat all
        // another pass begins at some valid index.
        const int after = NextIndex(playlist, RepeatMode(repeat), true, random);
        if (repeat == int(RepeatMode::Off))
            QCOMPARE(after, -1);
        else
            QVERIFY(after >= 0 && after < kTracks);
    }

    // The pick is among the unplayed tracks only, and any of them can come.
    void shufflePicksAmongTheUnplayed() {
        TZpPlaylist playlist = Playlist(5, 0);
        // With track 0 marked by the helper, these calls leave only 1 and 3 unplayed.
        playlist.SetCurrent(2);
        playlist.SetCurrent(4);
        QSet<int> picked;
        QRandomGenerator random(99);
        // Nothing is made current inside the loop, so every draw chooses between the same two
        // tracks. In 200 draws both should turn up, and the fixed seed makes the result the same
        // on each run.
        for (int i = 0; i < 200; ++i)
            picked.insert(ShuffleNext(playlist, RepeatMode::Off, random));
        QCOMPARE(picked, (QSet<int>{1, 3}));
        // Picking alone sets no mark; that happens when the caller makes the track current.
        QVERIFY(!playlist.IsPlayed(1) && !playlist.IsPlayed(3));
    }

    void streamIdsWrapAfterAThousand() {
        TZpStreamQueue queue;
        // The last id is included in the range, so the loop adds 1001 records with ids 0 to 1000.
        for (int i = 0; i <= TZpStreamQueue::kMaxId; ++i)
            QCOMPARE(queue.AddStream(QStringLiteral("u%1").arg(i), QStringLiteral("n")), i);
        // Numbering starts again at 0 although the first record 0 is still queued, so two records
        // now share that id and the count reaches 1002.
        QCOMPARE(queue.AddStream("again", "n"), 0);
        QCOMPARE(queue.Count(), 1002);
        // The last record with an id counts.
        QCOMPARE(queue.FindStream(0).url, QString("again"));
        // Removal takes the newest record with the id and only that one, so the older record 0 can
        // be found again.
        queue.RemoveStream(0);
        QCOMPARE(queue.FindStream(0).url, QString("u0"));
        QCOMPARE(queue.Count(), 1001);
    }

    void streamRecords() {
        TZpStreamQueue queue;
        const int a = queue.AddStream("http://x/a", "a");
        const int b = queue.AddStream("http://x/b", "b");
        const int c = queue.AddStream("http://x/c", "c");
        QCOMPARE(queue.FindStream(b).name, QString("b"));
        QCOMPARE(queue.FindStream(b).state, int(TZpStreamData::New));
        QVERIFY(!queue.FindStream(b).cancelled);

        // An unknown id gives a blank record instead of an error. Its id of 0 is also a valid one,
        // so the id alone does not tell a missing stream from a found one.
        const TZpStreamData unknown = queue.FindStream(77);
        QVERIFY(unknown.url.isEmpty() && unknown.name.isEmpty() && unknown.id == 0 && unknown.state == 0);
        // Changing or removing an unknown id does nothing. Callers need this, as another thread
        // may have taken the record out first.
        queue.SetStreamState(77, TZpStreamData::Playing);
        queue.RemoveStream(77);
        QVERIFY(!queue.IsCancelled(77));
        QCOMPARE(queue.Count(), 3);
        // All three streams are still new, and only those marked as playing are handed out.
        QVERIFY(queue.TakeFinished().isEmpty());

        queue.SetStreamState(a, TZpStreamData::Playing);
        queue.SetStreamState(b, TZpStreamData::Opening);
        queue.SetStreamState(c, TZpStreamData::Playing);
        // Takes the names of the playing streams in the order they were added and removes their
        // records. The one still opening stays in the queue.
        QCOMPARE(queue.TakeFinished(), (QStringList{"a", "c"}));
        QCOMPARE(queue.Count(), 1);
        QCOMPARE(queue.FindStream(b).state, int(TZpStreamData::Opening));

        QVERIFY(!queue.IsCancelled(b));
        const int d = queue.AddStream("http://x/d", "d");
        // Cancelling marks the records queued at this moment. It does not remove them, and a
        // stream added afterwards starts without the mark.
        queue.CancelAll();
        QVERIFY(queue.IsCancelled(b) && queue.IsCancelled(d));
        const int e = queue.AddStream("http://x/e", "e");
        QVERIFY(!queue.IsCancelled(e));
        queue.RemoveStream(b);
        // Cancelled records stay until someone removes them: b, d and e were left, and taking b
        // away leaves two.
        QCOMPARE(queue.Count(), 2);
    }

    // The table goes to the developer's trace channel, and only when that is switched on.
    void printTableGoesToTheTraceChannel() {
        TZpStreamQueue queue;
        {
            // The inner block ends both captures before tracing is switched on. With the channel
            // off, even the line for an empty queue must not appear, neither here nor in the
            // program's log.
            TraceCapture trace;
            LogCapture log;
            queue.PrintTable();
            QVERIFY(trace.lines.isEmpty());
            QVERIFY(log.Lines().isEmpty());
        }
        // The rule has to be in place before PrintTable runs, since output on a disabled category
        // is dropped and not kept for later.
        QLoggingCategory::setFilterRules(QStringLiteral("quorix.player.streams.debug=true"));
        TraceCapture trace;
        queue.PrintTable();
        queue.AddStream("http://127.0.0.1:1501/AbCdEfGh", "test.mp3");
        const int second = queue.AddStream("http://127.0.0.1:1501/", "second");
        queue.SetStreamState(second, TZpStreamData::Opening);
        queue.CancelAll();
        queue.PrintTable();
        // Filter rules hold for the whole process. Left in place, they would make the PrintTable
        // calls of streamQueueUnderTwoThreads write as well.
        QLoggingCategory::setFilterRules(QString());
        // The first call found no records and wrote Empty. The second wrote a line per record with
        // id, state, cancel mark, address and name, then an empty line. In the second record 1 1 1
        // means id 1, opening, cancelled.
        QCOMPARE(trace.lines, (QStringList{"Empty", "0 0 1 http://127.0.0.1:1501/AbCdEfGh test.mp3",
                                           "1 1 1 http://127.0.0.1:1501/ second", ""}));
    }

    // The main thread adds, cancels and takes while an opening thread marks and removes.
    void streamQueueUnderTwoThreads() {
        TZpStreamQueue queue;
        // Carries the newest id to the opening thread; -1 means that nothing has been added yet.
        std::atomic<int> lastId{-1};
        std::atomic<bool> done{false};
        QThread *opener = QThread::create([&] {
            // Each stream is opened once, as the player's opening thread does; between
            // streams it leaves the lock alone, so the main thread is never starved of it.
            for (int opened = -1; !done;) {
                // Only the newest id is read, so the opening thread may skip streams when the main
                // thread is faster. Those records simply stay new.
                const int id = lastId;
                if (id < 0 || id == opened) {
                    std::this_thread::yield();
                    continue;
                }
                opened = id;
                queue.SetStreamState(id, TZpStreamData::Opening);
                // Every third id is removed even when it is not cancelled, so removals also race
                // with the main thread's calls.
                if (queue.IsCancelled(id) || id % 3 == 0)
                    queue.RemoveStream(id);
                else
                    queue.SetStreamState(id, TZpStreamData::Playing);
                (void)queue.FindStream(id).url.size();
            }
        });
        opener->start();
        for (int i = 0; i < 20'000; ++i) {
            // The id is published only after AddStream has returned, so the opening thread does
            // not see an id before its record is queued.
            lastId = queue.AddStream(QStringLiteral("http://127.0.0.1:1501/%1").arg(i),
                                     QStringLiteral("test.mp3"));
            // The steps 5, 7 and 97 share no factor, so cancelling, taking and printing meet in
            // changing combinations over the run.
            if (i % 5 == 0)
                queue.CancelAll();
            if (i % 7 == 0)
                (void)queue.TakeFinished();
            if (i % 97 == 0)
                queue.PrintTable();
            QVERIFY(queue.Count() <= 20'000);
        }
        // This flag is the only way out of the opening thread's loop, so it must be set before the
        // wait.
        done = true;
        QVERIFY(opener->wait(10'000));
        // A QThread may be deleted only after it has finished, which the successful wait above
        // ensures.
        delete opener;
        // How many records remain depends on how the threads interleaved, so no exact number can
        // be expected. The point is that the queue still answers after the run.
        QVERIFY(queue.Count() >= 0);
    }
};

QTEST_GUILESS_MAIN(PlayerRulesTest)
#include "test_player_rules.moc"
