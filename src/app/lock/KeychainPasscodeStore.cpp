#include "KeychainPasscodeStore.h"

#include "AppLockError.h"
#include "KeychainWait.h"

#include <qt6keychain/keychain.h>

namespace quillmere {

namespace {

struct JobResult
{
    bool finished = false;
    QKeychain::Error error = QKeychain::OtherError;
    QByteArray data;
};

// Runs one job to its end or its time limit. User input is held back meanwhile, so a second
// click cannot start a second operation inside this one.
JobResult runJob(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    // The job deletes itself when it finishes, also after we stopped waiting for it: deleting
    // a running job would leave the Secret Service's reply without a receiver.
    job->setAutoDelete(true);
    JobResult result;
    KeychainWait wait;
    // The references stay good: the connection dies with wait's context, before they do.
    QObject::connect(
        job, &QKeychain::Job::finished, wait.context(), [&](QKeychain::Job *finishedJob) {
            result.finished = true; // clazy:exclude=lambda-in-connect
            result.error = finishedJob->error();
            if (auto *reading = qobject_cast<QKeychain::ReadPasswordJob *>(finishedJob))
                result.data = reading->binaryData();
            wait.finish();
        });
    job->start();
    wait.exec(timeout);
    // Leaving the function destroys the wait, which cuts the connection to a late job.
    return result;
}

} // namespace

KeychainPasscodeStore::KeychainPasscodeStore(
    std::chrono::milliseconds readTimeout, std::chrono::milliseconds writeTimeout)
    : m_readTimeout(readTimeout)
    , m_writeTimeout(writeTimeout)
{
}

PasscodeStore::ReadResult KeychainPasscodeStore::read()
{
    auto *job = new QKeychain::ReadPasswordJob(service());
    job->setKey(key());
    const JobResult r = runJob(job, m_readTimeout);
    if (r.finished && r.error == QKeychain::NoError)
        return { ReadResult::Outcome::found, r.data, 0 };
    if (r.finished && r.error == QKeychain::EntryNotFound)
        return { ReadResult::Outcome::notFound, {}, 0 };
    return { ReadResult::Outcome::failed, {}, qint32(r.error) };
}

void KeychainPasscodeStore::write(const QByteArray &data)
{
    // Written over the existing item: nothing is deleted first.
    auto *job = new QKeychain::WritePasswordJob(service());
    job->setKey(key());
    job->setBinaryData(data);
    const JobResult r = runJob(job, m_writeTimeout);
    if (!r.finished || r.error != QKeychain::NoError)
        throw AppLockError::keychain(qint32(r.error));
}

void KeychainPasscodeStore::remove()
{
    auto *job = new QKeychain::DeletePasswordJob(service());
    job->setKey(key());
    const JobResult r = runJob(job, m_writeTimeout);
    if (r.finished && (r.error == QKeychain::NoError || r.error == QKeychain::EntryNotFound))
        return;
    throw AppLockError::keychain(qint32(r.error));
}

} // namespace quillmere
