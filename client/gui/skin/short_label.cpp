/*
 * Fits a text into a pixel width by dropping characters from one end, and keeps a label's shown
 * text fitted that way. The label stores the full caption apart from the shown text, and
 * ShowCaption derives the one from the other whenever caption, mode, width or font changes. As it
 * starts from the full caption, a widened label regains its text.
 */
#include "gui/skin/short_label.h"

#include <QEvent>

namespace {

const QString kEllipsis = QStringLiteral("...");

} // namespace

QString ShortenedText(const QString &text, const QFontMetrics &metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    // With characters and dots 10 pixels wide and a width of 70, "abcdefghij" shrinks to
    // "abcd...", 40 + 30.
    QString prefix = text;
    while (!prefix.isEmpty() && metrics.horizontalAdvance(prefix + kEllipsis) > width) {
        int drop = 1;
        // Never split a surrogate pair.
        if (prefix.size() >= 2 && prefix.back().isLowSurrogate() &&
            prefix.at(prefix.size() - 2).isHighSurrogate())
            drop = 2;
        prefix.chop(drop);
    }
    return prefix + kEllipsis;
}

QString ShortenedTextKeepingEnd(const QString &text, const QFontMetrics &metrics, int width) {
    if (metrics.horizontalAdvance(text) <= width)
        return text;
    QString suffix = text;
    while (!suffix.isEmpty() && metrics.horizontalAdvance(kEllipsis + suffix) > width) {
        int drop = 1;
        // At the front a pair starts with its high half; both halves go together.
        if (suffix.size() >= 2 && suffix.front().isHighSurrogate() && suffix.at(1).isLowSurrogate())
            drop = 2;
        suffix.remove(0, drop);
    }
    return kEllipsis + suffix;
}

TZpLabel::TZpLabel(QWidget *parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

void TZpLabel::SetCaption(const QString &caption) {
    caption_ = caption;
    ShowCaption();
}

void TZpLabel::SetShortenCaption(bool on) {
    shorten_ = on;
    // The minimum width depends on this mode, so layouts have to ask again.
    updateGeometry();
    ShowCaption();
}

void TZpLabel::SetKeepEnd(bool on) {
    keepEnd_ = on;
    ShowCaption();
}

void TZpLabel::ShowCaption() {
    if (!shorten_) {
        setText(caption_);
        return;
    }
    // QLabel's indent is negative when unset and must not add room.
    const int room = contentsRect().width() - 2 * margin() - qMax(indent(), 0);
    setText(keepEnd_ ? ShortenedTextKeepingEnd(caption_, fontMetrics(), room)
                     : ShortenedText(caption_, fontMetrics(), room));
}

QSize TZpLabel::minimumSizeHint() const {
    QSize hint = QLabel::minimumSizeHint();
    // Room for the dots is enough; the base's hint follows the text and would keep layouts from
    // narrowing the label.
    if (shorten_)
        hint.setWidth(fontMetrics().horizontalAdvance(kEllipsis) + 2 * margin());
    return hint;
}

void TZpLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    if (shorten_)
        ShowCaption();
}

void TZpLabel::changeEvent(QEvent *event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ContentsRectChange)
        ShowCaption();
}
