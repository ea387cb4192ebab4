#pragma once

#include "PasscodeStore.h"

#include <QString>

#include <chrono>

namespace quillmere {

// The passcode item in the desktop's Secret Service. Every call blocks until its job ends
// or its time is up, so it can run before any window exists; a job that outlives its time
// counts as failed and cleans itself up whenever it finishes.
class KeychainPasscodeStore : public PasscodeStore
{
public:
    static QString service() { return QStringLiteral("io.github.quillmere.Quillmere.lock"); }
    static QString key() { return QStringLiteral("passcode"); }

    // Reads are short; writes may wait for the desktop to ask the user to unlock the keyring.
    explicit KeychainPasscodeStore(std::chrono::milliseconds readTimeout = std::chrono::seconds(15),
        std::chrono::milliseconds writeTimeout = std::chrono::seconds(60));

    ReadResult read() override;
    void write(const QByteArray &data) override;
    void remove() override;

private:
    std::chrono::milliseconds m_readTimeout;
    std::chrono::milliseconds m_writeTimeout;
};

} // namespace quillmere
