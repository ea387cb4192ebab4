/*
 * Gives library tests a temporary folder, a BookLibrary opened on it, and helpers to read, write
 * and compare what ends up on disk. The library and the test share one FaultyFileSystem, so the
 * test can inject failures and count calls while the library works. The byte helpers use QFile
 * directly, so they neither trigger faults nor appear in the call log.
 */
#pragma once

#include "Book.h"
#include "BookLibrary.h"
#include "BookLibraryError.h"
#include "FaultyFileSystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace quillmere {

// A library folder that does not exist yet inside a fresh temporary folder, laid out as the
// application lays it out: "library.json" beside the "Books" folder.
class LibraryFolder
{
public:
    LibraryFolder()
        : fileSystem(std::make_shared<FaultyFileSystem>())
    {
    }

    QString root() const { return m_temp.path() + QStringLiteral("/Library"); }
    QString outside() const { return m_temp.path(); }
    QString books() const { return root() + QStringLiteral("/Books"); }
    QString index() const { return root() + QStringLiteral("/library.json"); }
    QString backup() const { return index() + QStringLiteral(".bak"); }
    QString corrupt() const { return index() + QStringLiteral(".corrupt"); }
    QString bookFile(const QString &name) const { return books() + u'/' + name; }

    // Each call builds a new library over the same paths, so a test can reopen what an earlier one
    // saved; faults and logged calls carry over. The folder is deleted with this object, so it
    // must outlive the library.
    std::unique_ptr<BookLibrary> open() const
    {
        auto library = std::make_unique<BookLibrary>(books(), index(), fileSystem);
        library->setClock([] { return Date(800000000.5); });
        return library;
    }

    std::shared_ptr<FaultyFileSystem> fileSystem;

private:
    QTemporaryDir m_temp;
};

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    // The library folder does not exist at first, so the parents are created here.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // A failed check returns from this helper only; the calling test runs on, already marked as
    // failed.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

inline bool fileExists(const QString &path)
{
    return QFileInfo::exists(path);
}

inline Book makeBook(const QString &title, BookFormat format = BookFormat::txt,
    const QUuid &id = QUuid::createUuid())
{
    // Builds only the record; the file it names is not created.
    const QString name = id.toString(QUuid::WithoutBraces).toUpper() + u'.' + format.rawValue();
    return Book(id, title, std::nullopt, format, name, Date(700000000), std::nullopt, 0, 0,
        std::nullopt, std::nullopt, {}, {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
}

// What a failed call threw, for comparing kinds and messages.
template <typename F> std::optional<BookLibraryError> libraryErrorOf(F &&call)
{
    // Exceptions of other types pass through to the caller.
    try {
        call();
    } catch (const BookLibraryError &error) {
        return error;
    }
    return std::nullopt;
}

} // namespace quillmere
