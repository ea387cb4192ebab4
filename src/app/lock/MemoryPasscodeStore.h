#pragma once

#include "PasscodeStore.h"

#include <chrono>
#include <functional>
#include <optional>

namespace quillmere {

// A store in memory whose failures a test scripts; it counts the calls it answers.
class MemoryPasscodeStore : public PasscodeStore
{
public:
    ReadResult read() override;
    void write(const QByteArray &data) override;
    void remove() override;

    std::optional<QByteArray> item;
    // While set, the call fails with this status and changes nothing.
    std::optional<qint32> readFailure;
    std::optional<qint32> writeFailure;
    std::optional<qint32> removeFailure;

    // While set, every call waits this long the way the keychain store does (the GUI thread's
    // events keep running) and only then answers; whileWaiting runs as one of those events.
    std::optional<std::chrono::milliseconds> wait;
    std::function<void()> whileWaiting;

    int reads = 0;
    int writes = 0;
    int removes = 0;

private:
    void waitAsTheKeychainDoes();
};

} // namespace quillmere
