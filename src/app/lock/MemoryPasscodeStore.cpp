/*
 * Answers from a member instead of a keychain, after an optional wait that runs the event loop.
 * Calls are counted on entry, so failed ones count too.
 */
#include "MemoryPasscodeStore.h"

#include "AppLockError.h"
#include "KeychainWait.h"

#include <QTimer>

namespace quillmere {

void MemoryPasscodeStore::waitAsTheKeychainDoes()
{
    if (!wait)
        return;
    KeychainWait job;
    // The wait's context owns these timers' connections, so neither callback can run once job is
    // gone.
    if (whileWaiting)
        QTimer::singleShot(0, job.context(), whileWaiting);
    QTimer::singleShot(*wait, job.context(), [&job] { job.finish(); });
    // The limit is twice the wait, so that finish() ends it: for 100 ms the job ends at about 100,
    // well before 200.
    job.exec(*wait * 2);
}

PasscodeStore::ReadResult MemoryPasscodeStore::read()
{
    ++reads;
    waitAsTheKeychainDoes();
    if (readFailure)
        return { ReadResult::Outcome::failed, {}, *readFailure };
    if (!item)
        return { ReadResult::Outcome::notFound, {}, 0 };
    return { ReadResult::Outcome::found, *item, 0 };
}

void MemoryPasscodeStore::write(const QByteArray &data)
{
    ++writes;
    waitAsTheKeychainDoes();
    if (writeFailure)
        throw AppLockError::keychain(*writeFailure);
    item = data;
}

void MemoryPasscodeStore::remove()
{
    ++removes;
    waitAsTheKeychainDoes();
    if (removeFailure)
        throw AppLockError::keychain(*removeFailure);
    item.reset();
}

} // namespace quillmere
