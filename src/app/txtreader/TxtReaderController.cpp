/*
 * Runs one TXT reading session: it loads the text on a pool thread, hands it to search, contents
 * and page, and follows the position until the reader closes. Loads are numbered by m_generation,
 * and a result is applied on the GUI thread only while its number is current. Position reports go
 * to the recorder, which decides when reading or leaving calls for a save, while jumps and
 * selections go out as signals for the view. Once m_closed is set, late load results and position
 * reports are ignored.
 */
#include "TxtReaderController.h"

#include "AppState.h"
#include "BookLibrary.h"
#include "BookTextView.h"
#include "Bookmark.h"
#include "Date.h"
#include "Error.h"
#include "ReaderSettings.h"
#include "ReadingProgress.h"
#include "SceneMonitor.h"
#include "TextDecodingError.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QVariantMap>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillmere {

TxtReaderController::TxtReaderController(QObject *parent)
    : TxtReaderController(nullptr, parent)
{
}

TxtReaderController::TxtReaderController(UserDefaults *defaults, QObject *parent)
    : ReaderSession(parent, defaults)
    , m_chapters(new ContentsModel(txtContentsSheet(), this))
    , m_search(new SearchSession(std::make_unique<TxtSearchBackend>(), this))
{
}

TxtReaderController::TxtReaderController(
    AppState &appState, const Book &book, UserDefaults *defaults, QObject *parent)
    : TxtReaderController(defaults, parent)
{
    // The delegated constructor has finished by now, so the contents model and the search session
    // exist before a book is opened.
    openWith(appState, book);
}

TxtReaderController::~TxtReaderController()
{
    // This has to happen here: once the base destructor runs, this class's part of the object is
    // gone.
    if (leftWithoutClosing())
        close();
}

QString TxtReaderController::title() const
{
    return m_book ? m_book->title : QString();
}

double TxtReaderController::initialProgress() const
{
    // A reload (another encoding) comes back where the reader last was, not where it opened.
    if (m_reported)
        return *m_reported;
    return m_book ? m_book->progress : 0;
}

QString TxtReaderController::loadIdentity() const
{
    const auto live = currentBook();
    const auto encoding = live ? live->textEncoding : std::nullopt;
    // The identity is the book and its encoding, with "auto" when none is forced. Notes and
    // progress are not part of it, so a change to them does not cause a reload.
    return bookIdText() + u'-' + (encoding ? encoding->displayName() : QStringLiteral("auto"));
}

TxtReaderController::LoadPhase TxtReaderController::loadPhase() const
{
    // The decoder can report 1 before the outcome arrives, because normalising and chapter
    // detection follow. So 0 is Opening, 0.4 is ReadingFile and 1 is Organizing.
    if (m_loadProgress >= 1)
        return Organizing;
    return m_loadProgress > 0 ? ReadingFile : Opening;
}

QString TxtReaderController::loadingText() const
{
    switch (loadPhase()) {
    case Organizing:
        return QCoreApplication::translate("TxtReader", "正在整理文本…");
    case ReadingFile:
        return QCoreApplication::translate("TxtReader", "正在读取文本…");
    case Opening:
        break;
    }
    return QCoreApplication::translate("TxtReader", "正在打开…");
}

QString TxtReaderController::loadPercentText() const
{
    return ReadingProgress::percentText(m_loadProgress);
}

QString TxtReaderController::textEncodingRaw() const
{
    const auto live = currentBook();
    // An empty string stands for automatic detection, the same convention changeTextEncoding()
    // accepts.
    return live && live->textEncoding ? live->textEncoding->rawValue() : QString();
}

QVariantList TxtReaderController::highlightList() const
{
    QVariantList list;
    list.reserve(m_highlights.size());
    for (const TxtTextHighlight &h : m_highlights) {
        list << QVariantMap{ { QStringLiteral("location"), qlonglong(h.location) },
            { QStringLiteral("length"), qlonglong(h.length) },
            { QStringLiteral("color"), h.color.rawValue() } };
    }
    return list;
}

void TxtReaderController::refreshHighlights()
{
    QList<TxtTextHighlight> highlights;
    if (const auto live = currentBook()) {
        for (const ReadingNote &note : live->notes) {
            // Notes without a range, or with a length of zero, have no characters to mark.
            if (note.textRangeLocation && note.textRangeLength && *note.textRangeLength > 0)
                highlights << TxtTextHighlight{ *note.textRangeLocation, *note.textRangeLength,
                    note.color };
        }
    }
    // booksPublished() comes through here whatever was changed in the books, so an equal list ends
    // quietly and the view has nothing to redo.
    if (highlights == m_highlights)
        return;
    m_highlights = std::move(highlights);
    emit highlightsChanged();
}

void TxtReaderController::booksPublished()
{
    if (m_closed)
        return;
    const auto live = currentBook();
    const auto encoding = live ? live->textEncoding : std::nullopt;
    if (encoding != m_lastEncoding) {
        m_lastEncoding = encoding;
        emit currentBookChanged();
    }
    refreshHighlights();
    // Before the first appear() there is no load to repeat; that call starts it.
    if (m_appeared && m_book && loadIdentity() != m_loadedIdentity)
        loadText();
}

void TxtReaderController::setShowSettings(bool show)
{
    setSheet(m_showSettings, show);
}

void TxtReaderController::setShowSearch(bool show)
{
    // Each presentation starts with an empty query.
    if (show && !m_showSearch)
        m_search->setQuery(QString());
    setSheet(m_showSearch, show);
}

QString TxtReaderController::scrubberLabel() const
{
    return ReadingProgress::percentText(m_scrubberProgress);
}

// Loading

void TxtReaderController::appear()
{
    if (m_closed)
        return;
    if (resolveBook())
        emit bookChanged();
    if (!m_book) {
        // Nothing to read: the shelf's entry is gone. Show why instead of loading forever.
        finishLoading(TextDecodingError::unreadableFile().localizedDescription());
        return;
    }
    const bool first = !m_appeared;
    m_appeared = true;
    if (first) {
        const auto live = currentBook();
        // Noted before any publication is handled, so that the first one is not taken for a change
        // of encoding.
        m_lastEncoding = live ? live->textEncoding : std::nullopt;
        // The outcome is queued to the GUI thread, so it cannot arrive before the recorder is
        // configured below.
        loadText();
    }
    const double saved = m_book->progress;
    m_recorder.configure(saved);
    emit currentProgressChanged();
    setScrubberProgress(ReadingProgress::clamped(saved));
    if (m_appState)
        m_appState->markOpened(m_book->id());
}

void TxtReaderController::loadText()
{
    // Recorded at the start rather than at the end, so a publication during the load finds the
    // same identity and does not start it again. Callers make sure m_book is set.
    m_loadedIdentity = loadIdentity();
    // A worker already running is not stopped; its posts are dropped on arrival. If the encoding
    // changes during load 1, load 2 begins, and the outcome of load 1 fails the comparison
    // whenever it comes.
    const quint64 generation = ++m_generation;
    startLoading();
    setLoadProgress(0);

    const std::optional<QString> path
        = m_appState ? m_appState->library().fileURL(*m_book) : std::nullopt;
    const auto live = currentBook();
    const std::optional<TextEncoding> forced = live ? live->textEncoding : std::nullopt;
    // Path, encoding and decoder are copied on this side, so the worker reads neither the library
    // nor this reader.
    const TxtLoadPass::Decoder decoder = m_decoder;
    // Only the GUI thread ever reads the guard; the worker just carries it into the posts.
    const QPointer<TxtReaderController> guard(this);

    QThreadPool::globalInstance()->start([guard, generation, path, forced, decoder] {
        // Past the application's end there is nobody left to tell.
        QObject *gui = QCoreApplication::instance();
        if (!gui)
            return;
        const auto progress = [guard, generation, gui](double p) {
            // Posted to the application object, because this reader may be destroyed while the
            // worker runs. The guard is tested when the post is delivered.
            QMetaObject::invokeMethod(
                gui,
                [guard, generation, p] {
                    if (guard)
                        guard->applyProgress(generation, p);
                },
                Qt::QueuedConnection);
        };
        // Shared, so that copying the posted function copies a pointer and not a whole book.
        auto outcome
            = std::make_shared<TxtLoadOutcome>(TxtLoadPass::run(path, forced, decoder, progress));
        QMetaObject::invokeMethod(
            gui,
            [guard, generation, outcome] {
                if (guard)
                    guard->applyOutcome(generation, std::move(*outcome));
            },
            Qt::QueuedConnection);
    });
}

void TxtReaderController::applyProgress(quint64 generation, double progress)
{
    if (m_closed || generation != m_generation)
        return;
    setLoadProgress(progress);
}

void TxtReaderController::applyOutcome(quint64 generation, TxtLoadOutcome outcome)
{
    // A closed reader, or one that has started another load since, takes nothing from this one.
    if (m_closed || generation != m_generation)
        return;
    if (outcome.errorMessage) {
        // A failed reload also drops the text of the load before it, so search, contents and page
        // do not go on showing it beside an error.
        m_text.reset();
        m_encodingName.reset();
        m_chapterList.clear();
        m_chapters->setEntries({});
    } else {
        m_text = std::move(outcome.text);
        m_encodingName = std::move(outcome.encodingName);
        m_chapterList = std::move(outcome.chapters);
        m_chapters->setEntries(txtContentsEntries(m_chapterList));
    }
    // Search and page receive the text before the signals below, so whoever reacts to
    // textChanged() finds them up to date. After a failure the same calls pass on the cleared
    // text.
    searchBackend()->setText(text());
    if (auto *page = qobject_cast<BookTextView *>(m_page))
        page->setText(text());
    emit textChanged();
    // Set on failure too, and needed when the decoder never reported 1 itself.
    setLoadProgress(1);
    finishLoading(std::move(outcome.errorMessage));
}

void TxtReaderController::setLoadProgress(double progress)
{
    if (progress == m_loadProgress)
        return;
    m_loadProgress = progress;
    emit loadProgressChanged();
}

// Position

void TxtReaderController::setScrubberProgress(double progress)
{
    // Clamped before the comparison: a report of 1.3 with the slider already at 1 becomes 1 and
    // emits nothing.
    progress = ReadingProgress::clamped(progress);
    if (progress == m_scrubberProgress)
        return;
    m_scrubberProgress = progress;
    emit scrubberChanged();
}

void TxtReaderController::setCurrent(double progress)
{
    const double before = m_recorder.current();
    m_recorder.setCurrent(progress);
    // Set even when the position did not move. From then on initialProgress() answers with this
    // value and not with the one stored in the book.
    m_reported = m_recorder.current();
    if (m_recorder.current() != before)
        emit currentProgressChanged();
}

void TxtReaderController::handleProgress(double progress)
{
    // During a drag the view scrolls on request, and its own reports would pull the slider away
    // from the finger or pointer.
    if (m_closed || m_isScrubbing)
        return;
    setScrubberProgress(progress);
    setCurrent(progress);
    // Asked after setCurrent(), since the recorder measures from its current position.
    if (m_recorder.shouldSaveWhileReading())
        commitProgress();
}

void TxtReaderController::commitProgress()
{
    savePosition(m_recorder.current());
}

void TxtReaderController::saveOnLeaving()
{
    if (m_recorder.shouldSaveOnLeaving())
        commitProgress();
}

void TxtReaderController::resignActive()
{
    // Before appear() the recorder has not been given the book's saved position, so it has nothing
    // to measure a move against.
    if (m_closed || !m_appeared)
        return;
    saveOnLeaving();
}

void TxtReaderController::close()
{
    if (m_closed)
        return;
    // Set before the save, so anything the save sets off already finds the reader closed;
    // booksPublished(), for one, then returns at once.
    m_closed = true;
    if (m_appeared)
        saveOnLeaving();
}

void TxtReaderController::scrubTo(double value)
{
    if (m_closed)
        return;
    setScrubberProgress(value);
    // The text follows the slider only during a drag. A value set at another time moves just the
    // slider.
    if (m_isScrubbing && hasTextView())
        emit scrollToFractionRequested(m_scrubberProgress, false);
}

void TxtReaderController::setScrubbing(bool editing)
{
    if (m_closed)
        return;
    if (editing != m_isScrubbing) {
        m_isScrubbing = editing;
        emit scrubberChanged();
    }
    // Starting a drag only raises the flag. The rest takes over the final position on release.
    if (editing)
        return;
    // handleProgress() ignored every report during the drag, so the recorder still holds the
    // position from before it.
    setCurrent(m_scrubberProgress);
    if (hasTextView())
        emit scrollToFractionRequested(m_scrubberProgress, true);
    // Saved at once, without asking the recorder's distance and interval rules.
    commitProgress();
}

void TxtReaderController::jumpToProgress(double progress)
{
    if (m_closed)
        return;
    const double p = ReadingProgress::clamped(progress);
    setScrubberProgress(p);
    // Nothing is saved here. The recorder knows the new position, so the next progress report or
    // leaving the reader can save it.
    setCurrent(p);
    if (hasTextView())
        emit scrollToFractionRequested(p, true);
}

TxtSearchBackend *TxtReaderController::searchBackend() const
{
    // The cast holds because the constructor gives the session a TxtSearchBackend. A different
    // backend there would make it undefined.
    return static_cast<TxtSearchBackend *>(&m_search->backend());
}

void TxtReaderController::selectSearchResult(qint64 resultId)
{
    const TextSearchResult *result = searchBackend()->result(resultId);
    // An id that matches no current result only closes the sheet.
    if (!result) {
        setShowSearch(false);
        return;
    }
    // The numbers are copied into the call, so they outlast the result even if closing the sheet
    // discards it.
    selectSearchRange({ result->range.location, result->range.length });
}

void TxtReaderController::selectSearchRange(Range range)
{
    setShowSearch(false);
    if (m_closed || !hasTextView())
        return;
    const qint64 length = m_text->size();
    // A location equal to the length is allowed and gives an empty selection at the end of the
    // text.
    if (range.location < 0 || range.location > length)
        return;
    // In a text of 100 characters, location 90 with length 20 is cut to 10, and a negative length
    // becomes 0. Subtracting from the length avoids adding two large numbers, which could
    // overflow.
    const qint64 cut = std::max<qint64>(0, std::min(length - range.location, range.length));
    emit selectRangeRequested(range.location, cut);
}

void TxtReaderController::selectChapter(int row)
{
    const auto &chapters = m_chapterList;
    if (row < 0 || row >= chapters.size()) {
        setShowTOC(false);
        return;
    }
    selectChapterAt(chapters.at(row).location);
}

void TxtReaderController::selectChapterAt(qint64 location)
{
    setShowTOC(false);
    if (m_closed || !hasTextView())
        return;
    const qint64 length = m_text->size();
    // An empty text has no character to scroll to, and std::clamp would get an upper bound of -1
    // below its lower bound of 0, which is undefined.
    if (length <= 0)
        return;
    // In a text of 100 characters, location 100 becomes 99, the last character.
    emit scrollToCharacterRequested(std::clamp<qint64>(location, 0, length - 1));
}

// Marks

QString TxtReaderController::bookmarkTitle(double progress)
{
    return QStringLiteral("TXT · ") + ReadingProgress::percentText(progress);
}

void TxtReaderController::addQuickHighlight(qint64 location, qint64 length, const QString &quote)
{
    if (m_closed || !m_book)
        return;
    const ReadingNote note({ .quote = quote,
        .progress = m_recorder.current(),
        .textRangeLocation = location,
        .textRangeLength = length,
        .color = configuredHighlightColor() });
    // The mark is not drawn from here: refreshHighlights() picks it up from the book's notes.
    if (m_appState)
        m_appState->addNote(note, m_book->id());
    if (hasTextView())
        emit clearSelectionRequested();
}

void TxtReaderController::setPending(std::optional<QString> quote, std::optional<Range> range)
{
    if (quote == m_pendingNoteQuote && range == m_pendingNoteRange)
        return;
    m_pendingNoteQuote = std::move(quote);
    m_pendingNoteRange = range;
    emit pendingNoteChanged();
}

void TxtReaderController::quickNote(qint64 location, qint64 length, const QString &quote)
{
    if (m_closed)
        return;
    // Set before the sheet opens, so the sheet finds the quote and range in place.
    setPending(quote, Range{ location, length });
    setShowNotes(true);
}

void TxtReaderController::captureNoteFromSelection(qint64 location, qint64 length)
{
    if (m_closed)
        return;
    std::optional<QString> quote;
    std::optional<Range> range;
    // The selection is cut to the text before it is used, so a stale one can't reach past it.
    if (hasTextView() && location >= 0 && location <= m_text->size()) {
        // In a text of 100 characters, a selection at 95 with length 20 is cut to 5. A length
        // below 1 leaves quote and range absent, and the sheet then opens for a note without a
        // selection.
        const qint64 cut = std::min<qint64>(length, m_text->size() - location);
        if (cut >= 1) {
            range = Range{ location, cut };
            // Only the quote is trimmed. A selection of two spaces and "abc" keeps a range of 5
            // with the quote "abc", and one of spaces alone keeps its range without a quote.
            const QString selected = m_text->mid(location, cut).trimmed();
            if (!selected.isEmpty())
                quote = selected;
        }
    }
    // Absent values are passed on as well, so the selection of an earlier, unsaved note does not
    // stick to this one.
    setPending(std::move(quote), range);
    setShowNotes(true);
}

ReadingNote TxtReaderController::makeNoteDraft() const
{
    // The pending selection is read but not cleared, so a draft can be made again until
    // noteSaved() drops it. Position and colour are those of the moment of this call.
    const auto range = m_pendingNoteRange;
    return ReadingNote({ .quote = m_pendingNoteQuote,
        .progress = m_recorder.current(),
        .textRangeLocation = range ? std::optional(range->location) : std::nullopt,
        .textRangeLength = range ? std::optional(range->length) : std::nullopt,
        .color = configuredHighlightColor() });
}

void TxtReaderController::noteSaved()
{
    setPending(std::nullopt, std::nullopt);
    if (hasTextView())
        emit clearSelectionRequested();
}

void TxtReaderController::addBookmark()
{
    if (m_closed || !m_book || !m_appState)
        return;
    const double p = m_recorder.current();
    m_appState->addBookmark(
        Bookmark(QUuid::createUuid(), Date::now(), bookmarkTitle(p), p, std::nullopt, std::nullopt),
        m_book->id());
}

// Settings

void TxtReaderController::attachPage(QObject *page)
{
    m_page = page;
    // Page and text may come in either order: a page attached after the load gets the text here,
    // and one attached earlier gets it from applyOutcome().
    if (auto *view = qobject_cast<BookTextView *>(page))
        view->setText(text());
}

void TxtReaderController::changeTextEncoding(const QString &rawValue)
{
    if (m_closed || !m_book || !m_appState)
        return;
    std::optional<TextEncoding> encoding;
    if (!rawValue.isEmpty()) {
        encoding = TextEncoding::fromRawValue(rawValue);
        // An unknown name is ignored. Passing it on as absent would switch the book to automatic
        // detection.
        if (!encoding)
            return;
    }
    // No load is started here. booksPublished() starts one when it sees that the encoding in
    // loadIdentity() differs from the loaded one.
    m_appState->updateTextEncoding(m_book->id(), encoding);
}

} // namespace quillmere
