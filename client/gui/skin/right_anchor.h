#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps a widget at a fixed distance from its parent's right edge when the parent is
// resized: by moving it, or (stretching) by widening it from where it stands. A child of the
// widget: it goes with it, and a new anchor replaces an old one.
class RightAnchor : public QObject {
    Q_OBJECT
public:
    // Anchors at the widget's current distance from the right edge.
    static void Attach(QWidget *widget);
    // Keeps the left edge and the given distance of the right edge from the parent's.
    static void AttachStretching(QWidget *widget, int distance);
    static void Detach(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RightAnchor(QWidget *widget, int distance, bool stretch);
    void Follow();

    QPointer<QWidget> widget_;
    int distance_;
    bool stretch_;
};
