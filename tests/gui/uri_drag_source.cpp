// A stand-in for a file manager in the end-to-end tests: a small window that, when the
// mouse is pressed on it, drags the files named on its command line as text/uri-list.
// It prints the drop's result and ends a while later.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

class DragSource : public QWidget {
public:
    explicit DragSource(QStringList files) : files_(std::move(files)) {
        setWindowTitle(QStringLiteral("drag-source"));
        setFixedSize(120, 80);
        setStyleSheet(QStringLiteral("background: #2d7d46"));
    }

protected:
    void mousePressEvent(QMouseEvent *) override {
        auto *data = new QMimeData;
        QList<QUrl> urls;
        for (const QString &file : std::as_const(files_))
            urls << QUrl::fromLocalFile(file);
        data->setUrls(urls);
        auto *drag = new QDrag(this);
        drag->setMimeData(data);
        const Qt::DropAction result = drag->exec(Qt::CopyAction);
        std::printf("dropped: %d\n", int(result));
        std::fflush(stdout);
        // The target asks for the data after the drop: stay until it had the time to.
        QTimer::singleShot(10000, qApp, &QApplication::quit);
    }

private:
    QStringList files_;
};

int main(int argc, char *argv[]) {
    QApplication application(argc, argv);
    DragSource source(QApplication::arguments().mid(1));
    source.move(0, 0);
    source.show();
    return application.exec();
}
