/*
 * Looks for an installed sound file by name and plays it in the background through a player that
 * deletes itself, with the application beep standing in when no file is found or playback fails.
 */
#include "gui/common/attention_sound.h"

#include <QApplication>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaPlayer>
#include <QStandardPaths>
#include <QUrl>

QString SoundThemeFile(const QString &soundName, const QString &theme) {
    const QStringList themes = theme == QStringLiteral("freedesktop")
                                   ? QStringList{theme}
                                   : QStringList{theme, QStringLiteral("freedesktop")};
    // Folders are the outer loop, so a fallback theme's file in an earlier folder wins over the
    // requested theme's file in a later one.
    for (const QString &folder : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        for (const QString &themeName : themes) {
            for (const char *extension : {".oga", ".ogg", ".wav"}) {
                const QString file = QStringLiteral("%1/sounds/%2/stereo/%3%4")
                                         .arg(folder, themeName, soundName, QLatin1String(extension));
                if (QFileInfo(file).isFile())
                    return file;
            }
        }
    }
    return {};
}

void PlayAttentionSound() {
    QString file;
    // Tried in order of preference; the first name with a file ends the search.
    for (const char *name : {"complete", "message", "dialog-information", "bell"}) {
        file = SoundThemeFile(QLatin1String(name));
        if (!file.isEmpty())
            break;
    }
    if (file.isEmpty()) {
        QApplication::beep();
        return;
    }
    // Playback outlasts this function, so the application owns the player until one of the
    // handlers below deletes it; the audio output is its child and goes with it.
    auto *player = new QMediaPlayer(qApp);
    auto *output = new QAudioOutput(player);
    player->setAudioOutput(output);
    QObject::connect(player, &QMediaPlayer::playbackStateChanged, player,
                     [player](QMediaPlayer::PlaybackState state) {
                         // Deletion is deferred because this runs inside a signal of the player
                         // itself.
                         if (state == QMediaPlayer::StoppedState)
                             player->deleteLater();
                     });
    QObject::connect(player, &QMediaPlayer::errorOccurred, player, [player] {
        QApplication::beep();
        player->deleteLater();
    });
    player->setSource(QUrl::fromLocalFile(file));
    player->play();
}
