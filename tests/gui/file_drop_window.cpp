// A stand-in for the desktop in the drag-out tests: a window that takes dropped files and
// copies each into the folder named on its command line, then says "received <name>" per
// file and "drop done". Looking at the offered formats costs the source nothing; the files
// are asked for only at the drop. It ends by itself after two minutes.
#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

class DropWindow : public QWidget {
public:
    explicit DropWindow(QString folder) : folder_(std::move(folder)) {
        setWindowTitle(QStringLiteral("drop-window"));
        setFixedSize(200, 150);
        setStyleSheet(QStringLiteral("background: #3060a0"));
        setAcceptDrops(true);
    }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override {
        if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
            event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent *event) override { event->acceptProposedAction(); }
    void dropEvent(QDropEvent *event) override {
        event->acceptProposedAction();
        for (const QUrl &url : event->mimeData()->urls()) {
            const QFileInfo file(url.toLocalFile());
            const bool copied =
                file.isFile() && QFile::copy(file.filePath(), QDir(folder_).filePath(file.fileName()));
            std::printf("%s %s\n", copied ? "received" : "missing", qPrintable(file.filePath()));
        }
        std::printf("drop done\n");
        std::fflush(stdout);
    }

private:
    QString folder_;
};

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    DropWindow window(QApplication::arguments().value(1));
    window.move(QApplication::arguments().value(2).toInt(), QApplication::arguments().value(3).toInt());
    window.show();
    QTimer::singleShot(120000, qApp, &QApplication::quit);
    return application.exec();
}
