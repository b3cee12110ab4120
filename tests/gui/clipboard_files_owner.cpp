// A stand-in for a file manager's "Copy": puts the files named on its command line on the
// clipboard as text/uri-list and as the copied-files format, says "offered", and says
// "clipboard taken" and ends when another program empties or replaces the clipboard.
// It ends by itself after a minute.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    QByteArray uris;
    for (const QString &file : QApplication::arguments().mid(1))
        uris += QUrl::fromLocalFile(file).toEncoded() + "\n";
    auto *data = new QMimeData;
    data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + uris.trimmed());
    data->setData(QStringLiteral("text/uri-list"), QByteArray(uris).replace("\n", "\r\n"));
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setMimeData(data);
    std::printf("offered\n");
    std::fflush(stdout);
    QObject::connect(clipboard, &QClipboard::dataChanged, [clipboard] {
        if (clipboard->ownsClipboard())
            return;
        std::printf("clipboard taken\n");
        std::fflush(stdout);
        QApplication::quit();
    });
    QTimer::singleShot(60000, qApp, &QApplication::quit);
    return application.exec();
}
