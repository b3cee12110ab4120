#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Keeps a widget at a fixed distance from its parent's right edge when the parent is
// resized. A child of the widget: it goes with it, and a new anchor replaces an old one.
class RightAnchor : public QObject {
    Q_OBJECT
public:
    // Anchors at the widget's current distance from the right edge.
    static void Attach(QWidget *widget);
    static void Detach(QWidget *widget);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    RightAnchor(QWidget *widget, int distance);

    QPointer<QWidget> widget_;
    int distance_;
};
