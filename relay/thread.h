#pragma once

#include <memory>
#include <thread>

struct ClientSession;
struct PassiveTransfer;

// Base of the relay's threads. Start hands the object and its argument to a new detached
// thread, which calls OnStart, then Run with the argument, and deletes the object when Run
// returns: a thread owns its object, nobody waits for it.
template <typename Argument>
class Thread {
public:
    virtual ~Thread() = default;

    static void Start(std::unique_ptr<Thread> self, std::shared_ptr<Argument> argument) {
        Thread *raw = self.release();
        raw->argument_ = std::move(argument);
        raw->handle_ = std::thread([raw] {
            std::unique_ptr<Thread> owned(raw);
            owned->OnStart();
            owned->Run(owned->argument_);
        });
        raw->handle_.detach();
    }

protected:
    virtual void OnStart() {}
    virtual void Run(std::shared_ptr<Argument> argument) = 0;

private:
    std::thread handle_;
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
