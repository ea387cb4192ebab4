/*
 * Carries changes from the views to the library and brings the resulting books, failures and
 * import reports back. An edit runs on the library at once and reload() publishes what changed;
 * with background work the end of its save comes later, through the event loop, to savesSettled(),
 * which runs the handler whenSaved() kept under the save's number. Background imports pass through
 * the queue, takeImports() and finishImportBatches(), so a summary is shown only after its books'
 * save has ended. Metadata scans store their results through the private MetadataScanStore base.
 */
#include "AppState.h"

#include "BookLibrary.h"
#include "Error.h"
#include "ImportQueue.h"
#include "PathExtension.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <exception>

namespace quillmere {

// m_options is declared before m_metadataScans, so it is already filled when the extractor is read
// from it. The cast is made here because the base is private: make_unique could not convert the
// reference itself.
AppState::AppState(std::unique_ptr<BookLibrary> library, Options options, QObject *parent)
    : QObject(parent)
    , m_library(std::move(library))
    , m_options(std::move(options))
    , m_metadataScans(std::make_unique<MetadataScanScheduler>(
          static_cast<MetadataScanStore &>(*this), m_options.metadataExtractor))
{
    if (m_options.backgroundWork) {
        // Posted to this object, so nothing arrives once it is gone; the library's flush in
        // the destructor waits for the writer's last call.
        m_library->writeInBackground([this] {
            QMetaObject::invokeMethod(this, &AppState::savesSettled, Qt::QueuedConnection);
        });
    }
    // This process alone opens the library (the instance lock): no save of another is running.
    m_library->removeStrayTemporaryFiles();
    // After a recovery the orphan cleanup is skipped: the backup may be older than the folder, and
    // a book file it does not list could count as an orphan.
    const bool recovered = m_library->didRecoverFromBackup();
    if (!recovered && m_options.allowOrphanCleanup)
        m_library->cleanupOrphanedFiles();
    reload();
    if (recovered)
        m_alertMessage = tr("书库索引损坏，已从备份恢复。");
    else if (m_library->didFailToLoadIndex())
        m_alertMessage = tr("书库索引损坏，且没有可用备份。书籍文件已保留，请重新导入。");
    // Scans go in the library's stored order, not the display order.
    for (const Book &b : m_library->books())
        scheduleMetadataRefresh(b, false);
}

AppState::~AppState()
{
    // The file being copied is finished and stored, the rest not begun; every change reaches
    // the disk before the window's owner goes.
    if (m_imports) {
        // The last take follows the stop, so the file finished meanwhile can be among its
        // outcomes, and precedes flush(), which writes the records it adds.
        m_imports->stop();
        takeImports(true);
    }
    m_library->flush();
}

std::optional<Book> AppState::book(const QUuid &id) const
{
    return m_library->book(id);
}

void AppState::setAlertMessage(std::optional<QString> message)
{
    // The same text twice counts as two messages. With A shown, setting B leaves A and queues B;
    // clearing then shows B, and clearing again leaves none.
    if (message && m_alertMessage) {
        m_waitingAlerts.append(*message);
        return;
    }
    if (!message && !m_waitingAlerts.isEmpty()) {
        // The next one shows even when its text is the same: it is a message of its own.
        m_alertMessage = m_waitingAlerts.takeFirst();
        emit alertMessageChanged();
        return;
    }
    if (message == m_alertMessage)
        return;
    m_alertMessage = std::move(message);
    emit alertMessageChanged();
}

void AppState::setAlertMessageText(const QString &message)
{
    setAlertMessage(message.isEmpty() ? std::nullopt : std::optional<QString>(message));
}

void AppState::dismissAlert(const QString &shownMessage)
{
    // A message may have given way to the next one before its dismissal arrives; comparing the
    // text keeps a different one on screen.
    if (m_alertMessage && *m_alertMessage == shownMessage)
        setAlertMessage(std::nullopt);
}

// `saveBefore` is lastSave() read before the change. If it was 7 and is now 8, the handler waits
// under 8; if it is still 7, nothing was saved and the caller treats the change as ended.
// Registering after the save began is early enough, because savesSettled() is reached only through
// the event loop.
bool AppState::whenSaved(quint64 saveBefore, const SaveHandler &handler)
{
    if (!m_library->writesInBackground() || m_library->lastSave() == saveBefore)
        return false;
    m_saveHandlers.insert(m_library->lastSave(), handler);
    return true;
}

void AppState::savesSettled()
{
    const QList<BookLibrary::SaveOutcome> outcomes = m_library->settleSaves();
    const bool anyFailed = std::any_of(outcomes.cbegin(), outcomes.cend(),
        [](const BookLibrary::SaveOutcome &o) { return o.failure.has_value(); });
    // The library took the failed changes back: show the list as it now is first.
    if (anyFailed)
        reload();
    for (const BookLibrary::SaveOutcome &outcome : outcomes) {
        // take() removes the handler, so it runs once, and yields an empty function when none was
        // registered. A failed save without a handler, such as that of markOpened(), shows no
        // message unless its number is 0.
        const SaveHandler handler = m_saveHandlers.take(outcome.save);
        if (handler)
            handler(outcome.failure);
        else if (outcome.failure && outcome.save == 0)
            setAlertMessage(*outcome.failure);
    }
}

BookRecords AppState::displayOrder(const BookRecords &books)
{
    // With A added at 1 and opened at 5, and B added at 7 and C at 3, both unopened, the keys are
    // 5, 7 and 3 and the order is B, A, C.
    const auto key = [](const BookRecord &b) { return b->lastOpenedAt.value_or(b->addedAt); };
    BookRecords sorted = books;
    std::stable_sort(sorted.begin(), sorted.end(),
        [&](const BookRecord &a, const BookRecord &b) { return key(a) > key(b); });
    return sorted;
}

void AppState::publishAll()
{
    // The full list covers whatever is still recorded as changed; taking it keeps the next
    // reload() from publishing it again.
    m_library->takeChanges();
    m_books.publish(displayOrder(m_library->records()));
}

void AppState::reload()
{
    BookLibrary::Changes changes = m_library->takeChanges();
    if (changes.all && publishImported())
        return;
    if (changes.all || m_books.count() != m_library->books().size()) {
        m_books.publish(displayOrder(m_library->records()));
        return;
    }
    // A book edited twice is published once.
    QSet<QUuid> seen;
    QList<QUuid> ids;
    for (const QUuid &id : std::as_const(changes.books)) {
        if (!seen.contains(id)) {
            seen.insert(id);
            ids.append(id);
        }
    }
    republish(ids);
}

// Books the library appended (an import) and nothing else: each goes where the stable sort puts
// it, after every book of the same date, without sorting the whole list again.
bool AppState::publishImported()
{
    const QList<Book> &all = m_library->books();
    // With 8 books shown and 10 stored, the new ones are those at 8 and 9.
    const qsizetype added = all.size() - m_books.count();
    if (added <= 0)
        return false;
    BookRecords fresh;
    QSet<QUuid> freshIDs;
    for (qsizetype i = all.size() - added; i < all.size(); ++i) {
        fresh.append(m_library->recordAt(i));
        freshIDs.insert(all.at(i).id());
    }
    // A book of that tail which is already shown means the stored list did not merely grow, so the
    // caller publishes everything.
    if (std::any_of(m_books.records().cbegin(), m_books.records().cend(),
            [&](const BookRecord &b) { return freshIDs.contains(b->id()); }))
        return false;
    const auto key = [](const Book &b) { return b.lastOpenedAt.value_or(b.addedAt); };
    // Every row, and every book inserted before this one, comes earlier in the library.
    m_books.insertIntoPlace(fresh, [&](const Book &shown, const Book &book) {
        return key(shown) > key(book) || key(shown) == key(book);
    });
    return true;
}

// Tries the cheapest way first: replace rows whose date stays, then move a single book, then
// publish the whole list. A false from the model leads on to the next.
void AppState::republish(const QList<QUuid> &bookIDs)
{
    BookRecords changed;
    changed.reserve(bookIDs.size());
    for (const QUuid &id : bookIDs) {
        BookRecord b = m_library->record(id);
        if (!b) {
            publishAll();
            return;
        }
        changed.append(std::move(b));
    }
    const auto keepsPlace = [](const Book &shown, const Book &next) {
        return shown.lastOpenedAt.value_or(shown.addedAt)
            == next.lastOpenedAt.value_or(next.addedAt);
    };
    if (m_books.updateInPlace(changed, keepsPlace))
        return;
    // One book opened: it alone moves, to where the stable sort puts it.
    if (changed.size() == 1) {
        const auto key = [](const Book &b) { return b.lastOpenedAt.value_or(b.addedAt); };
        const auto before = [&](const Book &a, const Book &b) {
            // Library position breaks ties as the stable sort does: of two books dated 5 at
            // positions 2 and 4, the one at 2 comes first. Dates alone would leave the moved
            // book's place among equals open.
            if (key(a) != key(b))
                return key(a) > key(b);
            return m_library->position(a.id()) < m_library->position(b.id());
        };
        if (m_books.moveIntoPlace(changed.first(), before))
            return;
    }
    publishAll();
}

void AppState::scheduleMetadataRefresh(const Book &book, bool force)
{
    emit metadataRefreshRequested(book.id(), force);
    m_metadataScans->scheduleMetadataRefresh(book, force);
}

std::optional<QString> AppState::bookFilePath(const Book &book) const
{
    return m_library->fileURL(book);
}

void AppState::prepareCover(MetadataScanStore::Result &result) const
{
    // The flag steers the later steps: updateMetadata() passes it on to the library, and
    // discardPreparedCover() acts only when it is set.
    if (result.coverJPEGData)
        result.coverPrepared = m_library->prepareCover(result.bookID, *result.coverJPEGData);
}

void AppState::discardPreparedCover(const MetadataScanStore::Result &result)
{
    if (result.coverPrepared)
        m_library->discardPreparedCover(result.bookID);
}

// Failures come by two routes. Those known during the call go into `failed`, book by book; a
// background save that fails later is reported by the handler, in one message with a line for each
// book in `stored`.
QList<QUuid> AppState::updateMetadata(
    const QList<MetadataScanStore::Result> &results, QList<std::pair<QUuid, QString>> &failed)
{
    QList<BookLibrary::MetadataUpdate> updates;
    updates.reserve(results.size());
    QHash<QUuid, QString> titles; // before the scan: a failed save names the book so
    for (const MetadataScanStore::Result &r : results) {
        updates.append({ r.bookID, r.title, r.author, r.coverJPEGData, true, r.coverPrepared });
        if (const std::optional<Book> b = m_library->book(r.bookID))
            titles.insert(r.bookID, b->title);
    }
    const quint64 saveBefore = m_library->lastSave();
    const QList<QUuid> stored
        = m_library->updateMetadata(updates, [&](const QUuid &bookID, const Error &error) {
              failed.append({ bookID, error.localizedDescription() });
          });
    whenSaved(saveBefore, [this, stored, titles](const std::optional<QString> &failure) {
        if (!failure)
            return;
        QStringList lines;
        for (const QUuid &id : stored)
            lines << tr("更新《%1》的封面信息失败：%2").arg(titles.value(id), *failure);
        setAlertMessage(lines.join(u'\n'));
    });
    return stored;
}

// The identifiers are not needed: reload() asks the library itself what has changed.
void AppState::metadataStored(const QList<QUuid> &)
{
    reload();
}

void AppState::reportAlert(const QString &message)
{
    setAlertMessage(message);
}

void AppState::importFiles(
    const QStringList &paths, const QHash<QString, TextEncoding> &encodingOverrides)
{
    if (m_options.backgroundWork) {
        // An import counts as running until an outcome with endsJob removes its summary, and a job
        // without files has no file to bring one.
        if (paths.isEmpty())
            return;
        if (!m_imports) {
            m_imports = std::make_unique<ImportQueue>(*m_library, [this] {
                QMetaObject::invokeMethod(
                    this, [this] { takeImports(false); }, Qt::QueuedConnection);
            });
        }
        // What is prepared but not yet taken is known to the queue; the rest to the library.
        takeImports(false);
        // Read after takeImports(), which may end the last running job and announce that itself;
        // the new job then needs its own importingChanged().
        const bool wasImporting = isImporting();
        const quint64 job
            = m_imports->enqueue({ paths, encodingOverrides, m_library->knownContents() });
        m_importSummaries.append({ job, {}, {} });
        if (!wasImporting)
            emit importingChanged();
        return;
    }
    QList<Book> imported;
    QStringList lines;
    for (const QString &path : paths) {
        const auto it = encodingOverrides.constFind(path);
        const std::optional<TextEncoding> encoding
            = it == encodingOverrides.constEnd() ? std::nullopt : std::optional(*it);
        try {
            imported << m_library->importBook(path, false, encoding);
        } catch (const Error &error) {
            lines << tr("%1：%2").arg(lastPathComponent(path), error.localizedDescription());
        }
    }
    reload();
    for (const Book &b : imported)
        scheduleMetadataRefresh(b, false);
    // Complete success stays silent. Of three files with one failing, the text is the count 2, a
    // blank line and the failed file's line.
    if (!lines.isEmpty()) {
        const QString prefix
            = imported.isEmpty() ? QString() : tr("已导入 %1 本。\n\n").arg(imported.size());
        setAlertMessage(prefix + lines.join(u'\n'));
    }
}

// What one takeImports() took from the queue. `added` holds the books of the prepared outcomes in
// the same order, and `saveFailure` applies to all of them. The waiting list and the save handler
// both hold the batch, hence the shared pointers.
struct AppState::ImportBatch
{
    std::deque<ImportQueue::Outcome> outcomes;
    QList<Book> added;
    bool saved = false; // its save has ended (or it needed none)
    QString saveFailure;
};

void AppState::takeImports(bool quitting)
{
    if (!m_imports)
        return;
    std::deque<ImportQueue::Outcome> outcomes = m_imports->takeOutcomes();
    // Normal when a posted call arrives after importFiles() has already taken the outcomes.
    if (outcomes.empty())
        return;
    QList<BookLibrary::PreparedImport> prepared;
    for (const ImportQueue::Outcome &o : outcomes) {
        if (o.prepared)
            prepared.append(*o.prepared);
    }
    auto batch = std::make_shared<ImportBatch>();
    batch->outcomes = std::move(outcomes);
    const quint64 saveBefore = m_library->lastSave();
    try {
        batch->added = m_library->addPrepared(prepared);
    } catch (const Error &error) {
        batch->saveFailure = error.localizedDescription();
    }
    if (quitting)
        return;
    reload();
    // The summary waits for the save: a book whose record did not reach the disk is reported
    // as failed, its copy and record already gone.
    m_importBatches.push_back(batch);
    const bool waits = whenSaved(saveBefore, [this, batch](const std::optional<QString> &failure) {
        batch->saved = true;
        if (failure) {
            batch->saveFailure = *failure;
            batch->added.clear();
        }
        finishImportBatches();
    });
    // Without a kept handler nothing will call back: the save has ended, or every file failed and
    // none was needed. The batch can then be finished at once, unless an earlier one still waits.
    batch->saved = !waits;
    finishImportBatches();
}

void AppState::finishImportBatches()
{
    // Only the front is looked at, so a batch whose save has ended still waits for those before it
    // and the reports keep their order.
    while (!m_importBatches.empty() && m_importBatches.front()->saved) {
        const std::shared_ptr<ImportBatch> batch = m_importBatches.front();
        // Taken off before any signal goes out: a slot may start another import, which can come
        // back into this loop and must not find the batch again.
        m_importBatches.pop_front();
        // Moves on for stored books only: for the outcomes stored, failed, stored the books are
        // added[0] and added[1], with a message line for the one between.
        qsizetype next = 0;
        for (const ImportQueue::Outcome &o : batch->outcomes) {
            // A job may spread over several batches and a batch may hold several jobs, so each
            // outcome finds its summary by job number.
            const auto summary = std::find_if(m_importSummaries.begin(), m_importSummaries.end(),
                [&](const ImportSummary &s) { return s.job == o.job; });
            if (summary == m_importSummaries.end())
                continue;
            if (o.prepared) {
                if (batch->saveFailure.isEmpty())
                    summary->imported.append(batch->added.at(next++));
                else
                    summary->lines
                        << tr("%1：%2").arg(lastPathComponent(o.path), batch->saveFailure);
            } else {
                summary->lines << tr("%1：%2").arg(lastPathComponent(o.path), o.failure);
            }
            if (!o.endsJob)
                continue;
            // Copied because erase() invalidates the iterator, and erased first so that
            // isImporting() is already right for whoever the signals below reach.
            const ImportSummary done = *summary;
            m_importSummaries.erase(summary);
            for (const Book &b : done.imported)
                scheduleMetadataRefresh(b, false);
            if (!done.lines.isEmpty()) {
                const QString prefix = done.imported.isEmpty()
                    ? QString()
                    : tr("已导入 %1 本。\n\n").arg(done.imported.size());
                setAlertMessage(prefix + done.lines.join(u'\n'));
            }
            if (m_importSummaries.isEmpty())
                emit importingChanged();
            emit importFinished();
        }
    }
    // Samples asked for meanwhile are checked against every book the imports stored.
    if (m_samplesWaiting && !isImporting()) {
        m_samplesWaiting = false;
        importBundledSamples();
    }
}

std::optional<QString> AppState::locateSample(const QString &name, const QString &extension)
{
    const QString fileName = name + u'.' + extension;
    const QString source = QDir(m_options.samplesDirectory).filePath(fileName);
    if (!QFileInfo(source).isFile())
        return std::nullopt;
    if (!source.startsWith(u':'))
        return source;
    // The library copies from real files: take resource samples out into a private folder.
    if (!m_sampleCopies) {
        m_sampleCopies = std::make_unique<QTemporaryDir>();
        if (!m_sampleCopies->isValid())
            return std::nullopt;
    }
    const QString target = m_sampleCopies->filePath(fileName);
    // QFile::copy() does not overwrite, so a copy made by an earlier call is used again instead of
    // counting as a failure. The folder is a member, so the copies last as long as this object.
    if (!QFileInfo::exists(target) && !QFile::copy(source, target))
        return std::nullopt;
    return target;
}

void AppState::importBundledSamples()
{
    struct Sample
    {
        QString name;
        QString extension;
    };
    // A running import may be copying one of them: its books are known once it has ended.
    if (isImporting()) {
        // finishImportBatches() repeats the call once no import is left; asking several times
        // meanwhile still gives one run.
        m_samplesWaiting = true;
        return;
    }
    const Sample samples[] = { { QStringLiteral("桃花源记"), QStringLiteral("txt") },
        { QStringLiteral("岳阳楼记"), QStringLiteral("pdf") },
        { QStringLiteral("古文两篇"), QStringLiteral("epub") } };
    QList<Book> imported;
    QStringList lines;
    for (const Sample &sample : samples) {
        const auto format = BookFormat::fromFileExtension(sample.extension);
        if (!format)
            continue;
        // Title and format must both match: a book of the same name in another format does not
        // keep the sample out.
        const bool onShelf = std::any_of(records().cbegin(), records().cend(),
            [&](const BookRecord &b) { return b->title == sample.name && b->format == *format; });
        if (onShelf)
            continue;
        const auto path = locateSample(sample.name, sample.extension);
        if (!path) {
            lines << tr("缺少示例文件 %1.%2").arg(sample.name, sample.extension);
            continue;
        }
        // Read anew for each sample, so every save gets its own handler and a failure names the
        // right one. The name is captured by value because the handler outlives the loop.
        const quint64 saveBefore = m_library->lastSave();
        try {
            imported << m_library->importBook(*path, false, std::nullopt);
        } catch (const Error &error) {
            lines << tr("%1：%2").arg(sample.name, error.localizedDescription());
            continue;
        }
        whenSaved(saveBefore, [this, name = sample.name](const std::optional<QString> &failure) {
            if (failure)
                setAlertMessage(tr("%1：%2").arg(name, *failure));
        });
    }
    if (!imported.isEmpty())
        reload();
    for (const Book &b : imported)
        scheduleMetadataRefresh(b, false);
    if (!lines.isEmpty())
        setAlertMessage(lines.join(u'\n'));
}

// The common path of the edits below. A failure thrown by the edit is shown at once, one from a
// background save later through the handler; with `reportFailure` false neither is shown.
template <typename Edit> void AppState::editLibrary(Edit &&edit, bool reportFailure)
{
    const quint64 saveBefore = m_library->lastSave();
    try {
        edit(*m_library);
    } catch (const Error &error) {
        if (reportFailure)
            setAlertMessage(error.localizedDescription());
        return;
    }
    if (reportFailure) {
        whenSaved(saveBefore, [this](const std::optional<QString> &failure) {
            if (failure)
                setAlertMessage(*failure);
        });
    }
    // Shows the edit before its background save has ended; if that save fails, the library takes
    // the edit back and savesSettled() publishes again.
    reload();
}

void AppState::deleteBook(const QUuid &bookID)
{
    editLibrary([&](BookLibrary &l) { l.deleteBook(bookID); });
}

void AppState::markOpened(const QUuid &bookID)
{
    // The opening date is the book's display key, so this usually moves the book to the front of
    // the list.
    editLibrary([&](BookLibrary &l) { l.markOpened(bookID, Date::now()); }, false);
}

void AppState::saveReadingPosition(const QUuid &bookID, double progress,
    std::optional<qint64> location, std::optional<qint64> totalLocations,
    const std::optional<QString> &epubLocator)
{
    try {
        // No handler is registered, so a save that fails later is as silent as an exception here.
        m_library->updateProgress(bookID, progress, location, totalLocations, epubLocator);
        reload();
    } catch (const Error &) {
    } catch (const std::exception &) {
    }
}

void AppState::addBookmark(const Bookmark &bookmark, const QUuid &bookID)
{
    editLibrary([&](BookLibrary &l) { l.addBookmark(bookmark, bookID); });
}

void AppState::removeBookmark(const QUuid &bookmarkID, const QUuid &bookID)
{
    editLibrary([&](BookLibrary &l) { l.removeBookmark(bookmarkID, bookID); });
}

void AppState::addNote(const ReadingNote &note, const QUuid &bookID)
{
    editLibrary([&](BookLibrary &l) { l.addNote(note, bookID); });
}

void AppState::removeNote(const QUuid &noteID, const QUuid &bookID)
{
    editLibrary([&](BookLibrary &l) { l.removeNote(noteID, bookID); });
}

void AppState::updateNote(const ReadingNote &note, const QUuid &bookID)
{
    editLibrary([&](BookLibrary &l) { l.updateNote(note, bookID); });
}

void AppState::updateTextEncoding(const QUuid &bookID, std::optional<TextEncoding> encoding)
{
    editLibrary([&](BookLibrary &l) { l.updateTextEncoding(bookID, encoding); });
}

} // namespace quillmere

namespace quillmere {

void AppState::refreshMetadata(const QUuid &bookID)
{
    // An unknown identifier does nothing. Start-up and imports pass false; this is the one call
    // that forces a scan.
    if (const auto b = book(bookID))
        scheduleMetadataRefresh(*b, true);
}

} // namespace quillmere
