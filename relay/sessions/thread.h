#pragma once

#include <memory>
#include <system_error>
#include <thread>

struct ClientSession;
struct PassiveTransfer;

// Makes the next `count` thread starts fail as they do when the system runs out of
// threads; for tests.
void RefuseThreadStartsForTest(int count);
// Whether this start is one of them (counts it off).
bool ThreadStartRefusedForTest();

// Base of the relay's threads. Start hands the object and its argument to a new detached
// thread, which calls OnStart, then Run with the argument, and deletes the object when Run
// returns: a thread owns its object, nobody waits for it. (The object keeps no thread
// handle: it may be gone before the starting thread could touch one.)
template <typename Argument> class Thread {
public:
    virtual ~Thread() = default;

    // False when the system gives no thread (the object is then gone); the caller still
    // holds the argument and cleans up after it.
    static bool Start(std::unique_ptr<Thread> self, std::shared_ptr<Argument> argument) {
        self->argument_ = std::move(argument);
        try {
            if (ThreadStartRefusedForTest())
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            std::thread([owned = std::move(self)] {
                owned->OnStart();
                owned->Run(owned->argument_);
            }).detach();
        } catch (const std::system_error &) {
            return false;
        }
        return true;
    }

protected:
    virtual void OnStart() {}
    virtual void Run(std::shared_ptr<Argument> argument) = 0;

private:
    std::shared_ptr<Argument> argument_;
};

// Serves one accepted connection: the control channel or a stream request.
class ClientThread : public Thread<ClientSession> {
protected:
    void Run(std::shared_ptr<ClientSession> session) override;
};

// Serves one passive data connection of a session.
class ClientDataThread : public Thread<PassiveTransfer> {
protected:
    void Run(std::shared_ptr<PassiveTransfer> transfer) override;
};
