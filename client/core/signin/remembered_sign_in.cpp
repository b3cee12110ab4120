/*
 * Keeps a user name in the settings in step with a password in a store that answers later. The
 * name leads: Recall looks up the password by it, Remember writes it only once the store has taken
 * the password, and Forget deletes it before asking the store. Late answers are checked against
 * the object's life and against newer requests.
 */
#include "core/signin/remembered_sign_in.h"

#include "core/util/settings_store.h"

#include <QPointer>

RememberedSignIn::RememberedSignIn(std::unique_ptr<PasswordStore> store, QObject *parent)
    : QObject(parent), store_(std::move(store)) {}

QString RememberedSignIn::RememberedUser() const {
    return Offered() ? RememberedUserName() : QString();
}

void RememberedSignIn::Recall() {
    const QString userName = RememberedUser();
    if (userName.isEmpty())
        return;
    QPointer<RememberedSignIn> self(this);
    store_->Read(userName, [self, userName](std::optional<QString> password) {
        if (!self)
            return;
        // Asked again meanwhile for another user: this answer is stale.
        if (RememberedUserName() != userName)
            return;
        if (!password || password->isEmpty()) {
            DeleteRememberedUserName();
            return;
        }
        emit self->recalled(userName, *password);
    });
}

void RememberedSignIn::Remember(const QString &userName, const QString &password) {
    if (!Offered())
        return;
    const QString earlier = RememberedUserName();
    // The store has one entry per user name, so writing the new user's would leave this one
    // behind.
    if (!earlier.isEmpty() && earlier != userName)
        store_->Remove(earlier, [](bool) {});
    QPointer<RememberedSignIn> self(this);
    // If this call takes number 1 and Forget then makes it 2, the late answer finds 1 outdated: it
    // neither brings the name back nor emits remembered.
    const int generation = ++generation_;
    store_->Write(userName, password, [self, userName, generation](bool ok) {
        if (!self || self->generation_ != generation)
            return;
        if (ok)
            WriteRememberedUserName(userName);
        else
            DeleteRememberedUserName();
        emit self->remembered(ok);
    });
}

void RememberedSignIn::Forget() {
    ++generation_;
    const QString userName = RememberedUserName();
    // The name goes at once: nothing signs in with it from now on, whatever the store says.
    DeleteRememberedUserName();
    // With nothing to remove, the signal goes out before Forget returns.
    if (userName.isEmpty() || !Offered()) {
        emit forgotten(true);
        return;
    }
    QPointer<RememberedSignIn> self(this);
    store_->Remove(userName, [self](bool ok) {
        if (self)
            emit self->forgotten(ok);
    });
}
