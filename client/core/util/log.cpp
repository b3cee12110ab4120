/*
 * Sends diagnostic lines to Qt's logging and can record them on the way. A capture registers
 * itself in a global pointer and puts its static handler in front of the previous one.
 */
#include "core/util/log.h"

#include <atomic>

Q_LOGGING_CATEGORY(lcQuorix, "quorix")

namespace {
std::atomic<LogCapture *> activeCapture{nullptr};
}

void Log(const QString &message) {
    qCInfo(lcQuorix).noquote() << message;
}

LogCapture::LogCapture() {
    // Set before the handler is installed, so the first message already finds its capture.
    activeCapture.store(this);
    previous_ = qInstallMessageHandler(&LogCapture::Handler);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(previous_);
    activeCapture.store(nullptr);
}

void LogCapture::Handler(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    LogCapture *capture = activeCapture.load();
    if (!capture)
        return;
    // Other categories are passed on without being recorded.
    if (context.category && qstrcmp(context.category, "quorix") == 0) {
        // The lock ends with this block, before the previous handler runs.
        QMutexLocker lock(&capture->mutex_);
        capture->lines_.append(message);
    }
    if (capture->previous_)
        capture->previous_(type, context, message);
}

QStringList LogCapture::Lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
}

bool LogCapture::Contains(const QString &text) const {
    return CountContaining(text) > 0;
}

// A line holding the text twice counts once.
int LogCapture::CountContaining(const QString &text) const {
    QMutexLocker lock(&mutex_);
    int count = 0;
    for (const QString &line : lines_)
        if (line.contains(text))
            ++count;
    return count;
}

void LogCapture::Clear() {
    QMutexLocker lock(&mutex_);
    lines_.clear();
}
