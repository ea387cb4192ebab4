/*
 * Checks that the archive and publication layers keep their promises about one book, aborting
 * through FUZZ_CHECK when two answers disagree. readAllEntries works on an archive the caller has
 * opened, while exercisePublication opens its own publication from a path and passes the contents
 * tree to walkContents. PublicationError is caught only around opening and reading, so one thrown
 * while the contents, cover or positions are fetched leaves exercisePublication uncaught.
 */
#pragma once

#include "FuzzSupport.h"

#include "Archive.h"
#include "EntryPath.h"
#include "Publication.h"
#include "PublicationError.h"
#include "PublicationPositions.h"

#include <cmath>

// What the reader does with a book it opens: every entry and resource read, the contents and
// positions walked. A refusal is an answer; only a crash or a broken promise is a fault.
namespace fuzzing {

inline void readAllEntries(const quillmere::Archive &archive)
{
    using quillmere::Archive;
    for (const QString &name : archive.entryNames()) {
        FUZZ_CHECK(quillmere::entrypath::normalized(name) == name);
        const std::optional<Archive::Entry> entry = archive.entry(name);
        FUZZ_CHECK(entry);
        // The kind selects the size limit checked below. Suffixes are case-sensitive, and "html"
        // has no dot so that it matches both .html and .xhtml; COVER.JPG counts as other.
        const Archive::EntryKind kind = name.endsWith(QStringLiteral(".jpg"))
            ? Archive::EntryKind::image
            : (name.endsWith(QStringLiteral("html")) || name.endsWith(QStringLiteral(".opf"))
                        || name.endsWith(QStringLiteral(".xml"))
                        || name.endsWith(QStringLiteral(".ncx"))
                    ? Archive::EntryKind::xml
                    : Archive::EntryKind::other);
        try {
            const QByteArray data = archive.read(name, kind);
            FUZZ_CHECK(data.size() == entry->uncompressedSize);
            FUZZ_CHECK(data.size() <= Archive::limit(kind));
        } catch (const quillmere::PublicationError &error) {
            FUZZ_CHECK(error.kind() == quillmere::PublicationError::Kind::refused);
        }
    }
}

inline void walkContents(const QList<quillmere::Link> &links, int depth = 0)
{
    // The top level is depth 0. A link at depth 9999 already aborts, because its children are
    // walked at depth 10000 even when there are none.
    FUZZ_CHECK(depth < 10000);
    for (const quillmere::Link &link : links) {
        // An entry may have no target of its own, yet its children are still walked.
        if (!link.href.isEmpty())
            FUZZ_CHECK(quillmere::entrypath::entryForHref(link.href));
        walkContents(link.children, depth + 1);
    }
}

inline void exercisePublication(const QString &path)
{
    using namespace quillmere;
    std::unique_ptr<Publication> publication;
    try {
        publication = Publication::open(path);
    } catch (const PublicationError &error) {
        // The reverse of the reads below: a failed open may carry any kind except refused, a
        // failed read only refused.
        FUZZ_CHECK(error.kind() != PublicationError::Kind::refused);
        return;
    }
    FUZZ_CHECK(publication->archive().contains(publication->packagePath()));
    for (const Link &link : publication->resources()) {
        FUZZ_CHECK(entrypath::entryForHref(link.href));
        FUZZ_CHECK(publication->resource(link.href));
        try {
            publication->read(link.href);
        } catch (const PublicationError &error) {
            FUZZ_CHECK(error.kind() == PublicationError::Kind::refused);
        }
    }
    for (const Link &link : publication->readingOrder())
        FUZZ_CHECK(publication->resource(link.href));
    walkContents(publication->contents());
    publication->coverData();

    const PublicationPositions positions = PublicationPositions::of(*publication);
    FUZZ_CHECK(positions.count() == publication->readingOrder().size());
    double previous = 0;
    for (qsizetype i = 0; i < positions.count(); ++i) {
        const double start = positions.start(i);
        FUZZ_CHECK(std::isfinite(start) && start >= previous && start <= 1);
        FUZZ_CHECK(positions.totalProgression(i, 1.0) <= 1);
        const qint64 position = positions.position(i, 0.5);
        // Positions count from 1, so a book with any reading order needs a total weight of at
        // least 1.
        FUZZ_CHECK(position >= 1 && position <= positions.totalWeight());
        previous = start;
    }
    // An empty reading order has no place to find.
    if (positions.count() > 0) {
        const auto place = positions.locate(0.5);
        FUZZ_CHECK(place && place->index >= 0 && place->index < positions.count());
    }
}

} // namespace fuzzing
