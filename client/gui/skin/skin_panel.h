#pragma once

#include <QColor>
#include <QWidget>

// A panel with an outer bevel, a border in its colour and an inner bevel; it never draws a
// caption. The frame is kept free of child widgets through the contents margins.
class TZpPanel : public QWidget {
    Q_OBJECT
public:
    enum class Bevel { None, Raised, Lowered };

    explicit TZpPanel(QWidget *parent = nullptr);

    Bevel BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(Bevel bevel);
    Bevel BevelInner() const { return bevelInner_; }
    void SetBevelInner(Bevel bevel);
    int BevelWidth() const { return bevelWidth_; }
    void SetBevelWidth(int width);
    int BorderWidth() const { return borderWidth_; }
    void SetBorderWidth(int width);
    // The panel colour; an invalid colour (the default) lets the parent's background show.
    const QColor &Color() const { return color_; }
    void SetColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int FrameWidth() const;
    void DrawBevel(QPainter &painter, QRect &rect, Bevel bevel) const;
    void FrameChanged();

    Bevel bevelOuter_ = Bevel::None;
    Bevel bevelInner_ = Bevel::None;
    int bevelWidth_ = 1;
    int borderWidth_ = 0;
    QColor color_;
};
