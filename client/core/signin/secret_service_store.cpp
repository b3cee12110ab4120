/*
 * Turns each read, write and removal into one QtKeychain job, found by the service name and the
 * user name. StartJob sets the job up and starts it, and the job's finished signal leads to the
 * caller's callback with a plain result. Whether there is a store is asked once, in the
 * constructor, so Available keeps that answer for the object's life.
 */
#include "core/signin/secret_service_store.h"

#include "core/util/log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <qt6keychain/keychain.h>

namespace {

const QString secretsService = QStringLiteral("org.freedesktop.secrets");

// A store that runs, or that the bus starts when asked.
bool SecretServiceOnSessionBus() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no Secret Service can be reached, so the answer is no store.
    if (!bus.isConnected())
        return false;
    QDBusConnectionInterface *names = bus.interface();
    if (!names)
        return false;
    if (names->isServiceRegistered(secretsService).value())
        return true;
    // A keyring that is not running yet counts as well, since the bus starts it on the first
    // request.
    return names->activatableServiceNames().value().contains(secretsService);
}

// Starts the job; `finished` runs once with it when it is done. The job deletes itself
// afterwards; it is cut off from `finished` when the store goes first.
template <typename JobType, typename Finished>
void StartJob(QObject *context, JobType *job, const QString &userName, Finished finished) {
    // The job is deleted only after its finished signal, so a callback may read its error and text
    // but must not keep the pointer.
    job->setAutoDelete(true);
    // Keeps QtKeychain from storing the password as plain text when no keyring can be used; the
    // job then ends with an error.
    job->setInsecureFallback(false);
    job->setKey(userName);
    // The signal hands over the base class. The cast back holds because the connection is made on
    // this very job.
    QObject::connect(job, &QKeychain::Job::finished, context,
                     [finished](QKeychain::Job *done) { finished(static_cast<JobType *>(done)); });
    job->start();
}

void LogFailure(const char *what, QKeychain::Job *job) {
    Log(QStringLiteral("Secret store: %1 failed: %2").arg(QLatin1String(what), job->errorString()));
}

} // namespace

SecretServiceStore::SecretServiceStore(QObject *parent)
    : QObject(parent), available_(SecretServiceOnSessionBus()) {}

void SecretServiceStore::Read(const QString &userName, ReadDone done) {
    StartJob(this, new QKeychain::ReadPasswordJob(QLatin1String(kServiceName)), userName,
             [done](QKeychain::ReadPasswordJob *job) {
                 if (job->error() == QKeychain::NoError) {
                     done(job->textData());
                     return;
                 }
                 // A missing entry is an ordinary answer and is not logged, though the caller gets
                 // nullopt in both cases.
                 if (job->error() != QKeychain::EntryNotFound)
                     LogFailure("reading", job);
                 done(std::nullopt);
             });
}

void SecretServiceStore::Write(const QString &userName, const QString &password, Done done) {
    auto *job = new QKeychain::WritePasswordJob(QLatin1String(kServiceName));
    // Must be set before StartJob, which starts the job straight away.
    job->setTextData(password);
    StartJob(this, job, userName, [done](QKeychain::WritePasswordJob *finished) {
        if (finished->error() != QKeychain::NoError)
            LogFailure("writing", finished);
        done(finished->error() == QKeychain::NoError);
    });
}

void SecretServiceStore::Remove(const QString &userName, Done done) {
    StartJob(this, new QKeychain::DeletePasswordJob(QLatin1String(kServiceName)), userName,
             [done](QKeychain::DeletePasswordJob *job) {
                 // An entry that is already gone is forgotten all the same.
                 const bool ok = job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound;
                 if (!ok)
                     LogFailure("removing", job);
                 done(ok);
             });
}
