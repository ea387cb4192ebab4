#pragma once

#include <QEventLoop>

#include <chrono>

namespace quillmere {

// How a keychain call waits on the GUI thread: the thread's events keep running, user input
// held back, until the job reports its end or the time is up. Whatever those events do, the app
// lock keeps the window as it is until the call returns (AppLockController defers a lock).
class KeychainWait
{
public:
    // Called by the job's end; a later call does nothing.
    void finish();
    // True when finish() came in time, also when it came before exec().
    bool exec(std::chrono::milliseconds timeout);
    // For connections that must end with this wait.
    QObject *context() { return &m_loop; }

private:
    QEventLoop m_loop;
    bool m_finished = false;
};

} // namespace quillmere
