#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target shares: a broken promise aborts (libFuzzer then keeps the input), and
// the readers that only take a path get the input through one scratch file per process.
namespace fuzzing {

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fuzzing::fail(#condition);                                                             \
    } while (false)

inline QByteArray bytesOf(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The same path for the whole run, so a run leaves one file behind at most.
inline QString scratchPath(const char *suffix)
{
    static const QString path = QDir::tempPath() + QStringLiteral("/quillmere-fuzz-")
        + QString::number(QCoreApplication::applicationPid()) + QString::fromLatin1(suffix);
    return path;
}

inline QString writeScratch(const QByteArray &bytes, const char *suffix)
{
    const QString path = scratchPath(suffix);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        fail("cannot write the scratch file");
    return path;
}

} // namespace fuzzing
