#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QDragMoveEvent;
class QDropEvent;
#include <QWidget>

// Accepts local files dropped on one control (a list's viewport when the control scrolls).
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

    void Register(QWidget *control);
    void Unregister();
    QWidget *Control() const { return control_; }
    void SetDragOverHandler(DragOverHandler handler) { dragOver_ = std::move(handler); }

signals:
    void leave();
    // The dropped local files (absolute paths) and the drop point in control coordinates.
    void drop(const QStringList &paths, const QPoint &position, Qt::DropAction effect);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool Offers(const QDropEvent &event) const;
    void Decide(QDragMoveEvent &event);

    QPointer<QWidget> control_;
    bool previousAcceptDrops_ = false;
    DragOverHandler dragOver_;
};
