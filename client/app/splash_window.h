#pragma once

#include <QPixmap>
#include <QWidget>

// The splash: the product's picture, borderless and on top, centred on the screen, taking
// no input, with "Version: " and the program's version drawn at (5, 8). It closes itself
// after five seconds if the start-up has not freed it by then.
class TSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSelfCloseMs = 5000;
    explicit TSplash(QWidget *parent = nullptr);
    const QPixmap &Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap picture_;
};
