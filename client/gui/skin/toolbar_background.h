#pragma once

#include <QObject>
#include <QPointer>

class TSkinImage;
class QWidget;

// Lays three pictures over a panel's width: the left one at its left edge, the right one
// at its right edge, the middle one stretched between them; again on every resize.
class ToolbarBackground : public QObject {
    Q_OBJECT
public:
    ToolbarBackground(QWidget *panel, TSkinImage *left, TSkinImage *middle, TSkinImage *right);

    void Arrange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *panel_;
    QPointer<TSkinImage> left_;
    QPointer<TSkinImage> middle_;
    QPointer<TSkinImage> right_;
};
