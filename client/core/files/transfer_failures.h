#pragma once

#include <QString>

// The files of one download or upload operation that did not arrive, reported to the user
// once when the operation ends: the first of them with its reason, and how many there were.
// A file the user skipped or cancelled is no failure.
class TransferFailures {
public:
    enum class Direction { Download, Upload };

    explicit TransferFailures(Direction direction) : direction_(direction) {}

    // A new operation starts with none.
    void Clear();
    // `name` as the user knows the file; `reason` the server's reply or the local error.
    void Add(const QString &name, const QString &reason);
    int Count() const { return count_; }

    // Shows the one message for the operation; nothing when every file arrived.
    void Report() const;

private:
    Direction direction_;
    int count_ = 0;
    QString firstName_;
    QString firstReason_;
};
