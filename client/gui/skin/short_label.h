#pragma once

#include <QLabel>

// A label that can shorten its caption to its width: a prefix of the text followed by
// "...", or (for paths, whose end matters most) "..." followed by the end of the text. The
// full caption stays available (for a hint).
class TZpLabel : public QLabel {
    Q_OBJECT
public:
    explicit TZpLabel(QWidget *parent = nullptr);

    // The full caption; text() is what is shown.
    const QString &Caption() const { return caption_; }
    void SetCaption(const QString &caption);
    bool ShortenCaption() const { return shorten_; }
    void SetShortenCaption(bool on);
    // Shortened captions keep their end instead of their start.
    void SetKeepEnd(bool on);

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void ShowCaption();

    QString caption_;
    bool shorten_ = false;
    bool keepEnd_ = false;
};

// The text shortened to `width` pixels with the metrics: unchanged when it fits, else its
// longest prefix that fits followed by "...", or just "..." when no prefix fits.
QString ShortenedText(const QString &text, const QFontMetrics &metrics, int width);
// The same from the other side: "..." followed by the longest end of the text that fits.
QString ShortenedTextKeepingEnd(const QString &text, const QFontMetrics &metrics, int width);
