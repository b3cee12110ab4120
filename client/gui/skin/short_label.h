#pragma once

#include <QLabel>

// A label that can shorten its caption to its width: a prefix of the text followed by
// "...". The full caption stays available (for a hint).
class TZpLabel : public QLabel {
    Q_OBJECT
public:
    explicit TZpLabel(QWidget *parent = nullptr);

    // The full caption; text() is what is shown.
    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    bool ShortenCaption() const { return shorten_; }
    void SetShortenCaption(bool on);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ShowCaption();

    QString caption_;
    bool shorten_ = false;
};

// The text shortened to `width` pixels with the metrics: unchanged when it fits, else its
// longest prefix that fits followed by "...", or just "..." when no prefix fits.
QString ShortenedText(const QString &text, const QFontMetrics &metrics, int width);
