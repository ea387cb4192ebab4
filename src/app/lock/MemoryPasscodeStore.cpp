#include "MemoryPasscodeStore.h"

#include "AppLockError.h"

namespace quillmere {

PasscodeStore::ReadResult MemoryPasscodeStore::read()
{
    ++reads;
    if (readFailure)
        return { ReadResult::Outcome::failed, {}, *readFailure };
    if (!item)
        return { ReadResult::Outcome::notFound, {}, 0 };
    return { ReadResult::Outcome::found, *item, 0 };
}

void MemoryPasscodeStore::write(const QByteArray &data)
{
    ++writes;
    if (writeFailure)
        throw AppLockError::keychain(*writeFailure);
    item = data;
}

void MemoryPasscodeStore::remove()
{
    ++removes;
    if (removeFailure)
        throw AppLockError::keychain(*removeFailure);
    item.reset();
}

} // namespace quillmere
