#pragma once

#include <QLoggingCategory>
#include <QMutex>
#include <QString>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcQuorix)

// One diagnostic line, unchanged, to standard error through Qt's logging (journald picks
// it up). Safe from any thread; keeps no state.
void Log(const QString &message);

// Records every Log line while it exists (tests read back what the client logged). Lines
// still reach the previous message handler. Only one capture is active at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList Lines() const;
    bool Contains(const QString &text) const; // some line contains the text
    int CountContaining(const QString &text) const;
    void Clear();

private:
    static void Handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
    mutable QMutex mutex_;
    QStringList lines_;
    QtMessageHandler previous_ = nullptr;
};
