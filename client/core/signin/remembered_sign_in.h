#pragma once

#include "core/signin/password_store.h"

#include <QObject>
#include <memory>

// "Remember my password": the password of one user in the password store, that user's name
// in the settings store. The next start recalls both and signs in with them; a refused
// password and a sign-out the user confirms forget them.
class RememberedSignIn : public QObject {
    Q_OBJECT
public:
    explicit RememberedSignIn(std::unique_ptr<PasswordStore> store, QObject *parent = nullptr);

    // Offered only where a password store answers.
    bool Offered() const { return store_->Available(); }
    // The user whose password is remembered, empty when none is (or nothing is offered).
    QString RememberedUser() const;

    // Reads the remembered password: `recalled` follows when there is one. A name without a
    // password in the store (removed there by other means) is forgotten.
    void Recall();
    // Keeps the password of a successful sign-in, in place of any other user's.
    void Remember(const QString &userName, const QString &password);
    // Removes the remembered password and name.
    void Forget();

signals:
    void recalled(const QString &userName, const QString &password);
    // The store has done what Remember or Forget asked (ok false: it refused).
    void remembered(bool ok);
    void forgotten(bool ok);

private:
    std::unique_ptr<PasswordStore> store_;
    // Counts Remember and Forget: the store's late answer to an earlier one leaves the
    // user name as the later one set it.
    int generation_ = 0;
};
