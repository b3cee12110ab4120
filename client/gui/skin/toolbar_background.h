#pragma once

#include <QObject>
#include <QPointer>

class SkinImage;
class QWidget;

// Lays three pictures over a panel's width: the left one at its left edge, the right one
// at its right edge, the middle one stretched between them; again on every resize.
class ToolbarBackground : public QObject {
    Q_OBJECT
public:
    ToolbarBackground(QWidget *panel, SkinImage *left, SkinImage *middle, SkinImage *right);

    void Arrange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *panel_;
    QPointer<SkinImage> left_;
    QPointer<SkinImage> middle_;
    QPointer<SkinImage> right_;
};
