#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

#include <QWidget>

class QDropEvent;

// Accepts local files dropped on its controls (the viewports of a list's views).
// Nothing of the dragged data is read before the drop: entering and moving look only at the
// offered formats. The drag-over handler decides the effect at every move.
class TDropFileTarget : public QObject {
    Q_OBJECT
public:
    // The effect for a drag at `position` (control coordinates) offering `offered`;
    // Qt::IgnoreAction refuses the drop there. Without a handler the proposed effect stands.
    using DragOverHandler = std::function<Qt::DropAction(const QPoint &position, Qt::DropActions offered,
                                                         Qt::DropAction proposed)>;

    explicit TDropFileTarget(QObject *parent = nullptr);
    ~TDropFileTarget() override;

    // Watches `control` as well as those registered before.
    void Register(QWidget *control);
    // Stops watching every control; each gets back whether it accepted drops.
    void Unregister();
    void SetDragOverHandler(DragOverHandler handler) { dragOver_ = std::move(handler); }
    // Drags that offer `mimeType` come from another window of this program: their drop is
    // reported as windowDrop with that format's bytes, and their files are never read.
    void SetWindowFormat(const QString &mimeType) { windowFormat_ = mimeType; }
    // During a drag event: whether the drag started on one of the watched controls (moves
    // inside the list), or in another window of this program.
    bool DragFromControls() const { return fromControls_; }
    bool DragFromOurWindow() const { return fromOurWindow_; }

signals:
    void leave();
    // The dropped local files (absolute paths), the drop point in the coordinates of the
    // control they were dropped on, and the effect the drag-over handler chose there.
    void drop(const QStringList &paths, const QPoint &position, Qt::DropAction effect);
    // A drag of the watched controls' own entries ended on one of them.
    void ownDrop(const QPoint &position, Qt::DropAction effect);
    // A drag from another window of this program ended here; `windowData` is what that
    // window answered for the window format.
    void windowDrop(const QByteArray &windowData, const QPoint &position, Qt::DropAction effect);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Offers(const QDropEvent &event) const;
    void NoteOrigin(const QDropEvent &event);
    void Dropped(QDropEvent &event);
    // The handler's effect at the event's position, accepted; Qt::IgnoreAction refused.
    Qt::DropAction Decide(QDropEvent &event);

    struct Watched {
        QPointer<QWidget> control;
        bool previousAcceptDrops = false;
    };
    QList<Watched> controls_;
    DragOverHandler dragOver_;
    QString windowFormat_;
    bool fromControls_ = false;
    bool fromOurWindow_ = false;
};
