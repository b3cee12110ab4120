#pragma once

#include "core/signin/password_store.h"

#include <QObject>

// The password store of the desktop session: the Secret Service on the session bus (the
// keyring daemon of the desktop), through QtKeychain's jobs. Never falls back to a file.
class SecretServiceStore : public QObject, public PasswordStore {
    Q_OBJECT
public:
    explicit SecretServiceStore(QObject *parent = nullptr);

    bool Available() const override { return available_; }
    void Read(const QString &userName, ReadDone done) override;
    void Write(const QString &userName, const QString &password, Done done) override;
    void Remove(const QString &userName, Done done) override;

    // The service name the entries are kept under.
    static constexpr const char *kServiceName = "Quorix";

private:
    bool available_;
};
