#pragma once

#include <QString>
#include <functional>
#include <optional>

// Where a remembered password is kept: the desktop's secret store, one entry per user name.
// Every call is asynchronous and reports through its callback on the calling thread, never
// before it returns.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;

    // Whether a store answers at all; without one nothing is offered.
    virtual bool Available() const = 0;
    // The password kept for the user, nullopt when there is none or the store failed.
    using ReadDone = std::function<void(std::optional<QString> password)>;
    using Done = std::function<void(bool ok)>;
    virtual void Read(const QString &userName, ReadDone done) = 0;
    virtual void Write(const QString &userName, const QString &password, Done done) = 0;
    virtual void Remove(const QString &userName, Done done) = 0;
};
