/*
 * Works out which rows of a book list a shelf shows, and in what order, reusing earlier work
 * between requests. setBooks matches each book to a cached Keys record by id, while booksChanged
 * queues the ids of edited books; displayedRows applies that queue, then filters a cached order.
 * Both kinds of change pass through noteChange and applyChanges, which drop the orders a change
 * can affect. Results are row numbers, so a query must be given the list as last reported.
 */
#include "ShelfQuery.h"

#include "ReadingStatus.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace quillmere {

// What sorting and filtering need of one book, copied out so that queries need not touch the book.
// m_byId owns the record; m_keys and m_titleOrder hold plain pointers, so it must leave both
// before it is destroyed.
struct ShelfQuery::Keys
{
    Keys(const Book &book, const QCollatorSortKey &key)
        : id(book.id())
        , sortKey(key)
    {
        take(book);
    }

    // Everything but the title's sort key, which only a new title changes.
    void take(const Book &book)
    {
        // Folding walks the whole text, so it is repeated only when the title or author differs. A
        // fresh record has an empty title and no author, which agrees with its empty folded texts.
        if (title != book.title || !textEquals(author, book.author)) {
            title = book.title;
            author = book.author;
            foldedTitle = searchFolded(book.title);
            foldedAuthor = book.author ? searchFolded(*book.author) : QString();
        }
        format = book.format;
        recent = book.lastOpenedAt.value_or(book.addedAt);
        added = book.addedAt;
        lastOpenedAt = book.lastOpenedAt;
        progress = book.normalizedProgress();
        status = ReadingStatus::of(book);
    }

    // Compares source fields only, since the folded texts, recent and status follow from them. Any
    // further source field cached by take must be compared here too, or noteChange returns early
    // and the cached value goes stale.
    bool sameAs(const Book &book) const
    {
        return title == book.title && textEquals(author, book.author) && format == book.format
            && added == book.addedAt && lastOpenedAt == book.lastOpenedAt
            && progress == book.normalizedProgress();
    }

    // No author and an empty author count as different.
    static bool textEquals(const std::optional<QString> &a, const std::optional<QString> &b)
    {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }

    QUuid id;
    QString title;
    std::optional<QString> author;
    QString foldedTitle;
    QString foldedAuthor;
    QCollatorSortKey sortKey;
    // Place among the distinct titles, which turns a title comparison into one of integers;
    // updateTitleRanks renumbers it whenever titles come, go or change.
    quint32 titleRank = 0;
    BookFormat format = BookFormat::txt;
    Date recent{ 0 };
    Date added{ 0 };
    std::optional<Date> lastOpenedAt;
    double progress = 0;
    ReadingStatus status = ReadingStatus::unstarted;
    // Number of the setBooks pass that last met this book; an older number marks a book that has
    // left the list.
    quint64 seen = 0;
    // Row as of the last setBooks. Users of it check the id found there, because the list may have
    // shifted since.
    qsizetype row = 0;
    // The sort key of a title a change brought, made before the orders are.
    std::optional<QCollatorSortKey> nextKey;
    QString nextTitle;
    bool leavesTitleOrder = false;
};

namespace {

// One collator for the life of the process: making one is the costly part.
const QCollator &collator()
{
    // Sort keys compare meaningfully only when made under the same collation rules, which one
    // shared collator ensures. Its locale is fixed at first use.
    static const QCollator c = titleCollator();
    return c;
}

bool keyBefore(const QCollatorSortKey &a, const QCollatorSortKey &b)
{
    return a.compare(b) < 0;
}

} // namespace

// Both are defaulted here, where Keys is complete, because destroying the unique_ptrs in m_byId
// needs the full type.
ShelfQuery::ShelfQuery() = default;
ShelfQuery::~ShelfQuery() = default;

// Composes the text first, so that E followed by U+0301 and the single É both become é, then folds
// unit by unit without changing the length. The result serves only for matching against text
// folded the same way, so titles, authors and queries must all pass through here.
QString ShelfQuery::searchFolded(const QString &text)
{
    const QString composed = text.normalized(QString::NormalizationForm_C);
    QString folded(composed.size(), Qt::Uninitialized);
    const QChar *in = composed.constData();
    QChar *out = folded.data();
    for (qsizetype i = 0; i < composed.size(); ++i) {
        // A low surrogate folds with its high one and keeps the low unit of the result, as
        // the case-insensitive comparison does.
        char32_t unit = in[i].unicode();
        if (QChar::isLowSurrogate(unit) && i > 0 && in[i - 1].isHighSurrogate())
            unit = QChar::surrogateToUcs4(in[i - 1].unicode(), char16_t(unit));
        out[i] = QChar(char16_t(QChar::toCaseFolded(unit)));
    }
    return folded;
}

// Adds one book's differences to changes and refreshes its record, except for a new title. The
// flags are worked out before take, which overwrites the old values they compare.
void ShelfQuery::noteChange(Keys *keys, const Book &book, Changes &changes)
{
    if (keys->sameAs(book))
        return;
    changes.dates
        = changes.dates || keys->added != book.addedAt || keys->lastOpenedAt != book.lastOpenedAt;
    changes.progress = changes.progress || keys->progress != book.normalizedProgress();
    // A new title is put off: altering the sort key of a record still in m_titleOrder would leave
    // that list unsorted for the merge. The stored pointer refers to the caller's book, so changes
    // must be applied before the call returns.
    if (keys->title != book.title)
        changes.retitled.emplace_back(keys, &book);
    else
        keys->take(book);
}

// Takes a whole new list, reusing the records of books already known by id. Ids are expected to be
// distinct, as each record holds a single row.
void ShelfQuery::setBooks(const BookRows &books)
{
    static quint64 generation = 0;
    const quint64 now = ++generation;
    const std::vector<Keys *> before = std::move(m_keys);
    m_keys.assign(size_t(books.size()), nullptr);
    m_last.reset();
    m_pending.clear();
    // An order stays sorted while every book keeps its row and nothing it compares changed.
    bool sameRows = before.size() == size_t(books.size());

    std::vector<Keys *> added;
    Changes changes;
    for (qsizetype row = 0; row < books.size(); ++row) {
        const Book &book = books.at(row);
        // Most books stay in their row or move by one: found without a lookup.
        Keys *keys = nullptr;
        // One book inserted at the front moves the others from row - 1 to row; one removed there
        // moves them from row + 1.
        for (const qsizetype guess : { row, row - 1, row + 1 }) {
            if (guess >= 0 && size_t(guess) < before.size()
                && before[size_t(guess)]->id == book.id()) {
                keys = before[size_t(guess)];
                sameRows = sameRows && guess == row;
                break;
            }
        }
        // Still null here means the book is new or has jumped further, and either way the cached
        // row orders no longer hold.
        sameRows = sameRows && keys;
        bool isNew = false;
        if (!keys) {
            auto it = m_byId.find(book.id());
            if (it == m_byId.end()) {
                it = m_byId
                         .emplace(book.id(),
                             std::make_unique<Keys>(book, collator().sortKey(book.title)))
                         .first;
                added.push_back(it->second.get());
                isNew = true;
            }
            keys = it->second.get();
        }
        if (!isNew)
            noteChange(keys, book, changes);
        keys->seen = now;
        keys->row = row;
        m_keys[size_t(row)] = keys;
    }
    std::vector<Keys *> removed;
    std::vector<std::unique_ptr<Keys>> gone;
    // The map now holds each listed book plus any that left, so with distinct ids an equal size
    // means nobody left and the sweep can be skipped.
    if (m_byId.size() > size_t(books.size())) {
        for (auto it = m_byId.begin(); it != m_byId.end();) {
            if (it->second->seen == now) {
                ++it;
                continue;
            }
            removed.push_back(it->second.get());
            // Keeps the removed records alive until applyChanges has taken their pointers out of
            // m_titleOrder.
            gone.push_back(std::move(it->second));
            it = m_byId.erase(it);
        }
    }
    applyChanges(changes, std::move(removed), std::move(added), sameRows);
}

// Only queues the ids; cached orders and results stay as they are until the next displayedRows.
// Sort keys of new titles are made now, to spare that query the work, and an id not known yet
// makes it fall back to setBooks.
void ShelfQuery::booksChanged(const BookRows &books, const QList<QUuid> &ids)
{
    for (const QUuid &id : ids) {
        m_pending.push_back(id);
        const auto it = m_byId.find(id);
        if (it == m_byId.end() || it->second->row >= books.size())
            continue;
        Keys &keys = *it->second;
        const Book &book = books.at(keys.row);
        if (book.id() == id && book.title != keys.title
            && !(keys.nextKey && keys.nextTitle == book.title)) {
            keys.nextTitle = book.title;
            keys.nextKey = collator().sortKey(book.title);
        }
    }
}

// False when a pending book is not where setBooks last saw it: the caller starts over.
bool ShelfQuery::applyPending(const BookRows &books)
{
    if (m_pending.empty())
        return true;
    const std::vector<QUuid> pending = std::move(m_pending);
    m_pending.clear();
    // Another size means books came or went, so the stored rows may point at the wrong books.
    if (size_t(books.size()) != m_keys.size())
        return false;
    Changes changes;
    for (const QUuid &id : pending) {
        const auto it = m_byId.find(id);
        if (it == m_byId.end())
            return false;
        Keys *keys = it->second.get();
        const Book &book = books.at(keys->row);
        if (book.id() != id)
            return false;
        noteChange(keys, book, changes);
    }
    // The last result may hold rows that no longer pass the filter or lack ones that now do, so it
    // cannot be narrowed.
    m_last.reset();
    applyChanges(changes, {}, {}, true);
    return true;
}

void ShelfQuery::applyChanges(
    const Changes &changes, std::vector<Keys *> removed, std::vector<Keys *> added, bool sameRows)
{
    // Titles leave the order under their old key, then come back under the new one.
    for (const auto &[keys, book] : changes.retitled)
        removed.push_back(keys);
    for (Keys *k : removed)
        k->leavesTitleOrder = true;
    if (!removed.empty()) {
        m_titleOrder.erase(std::remove_if(m_titleOrder.begin(), m_titleOrder.end(),
                               [](const Keys *k) { return k->leavesTitleOrder; }),
            m_titleOrder.end());
    }
    for (const auto &[keys, book] : changes.retitled) {
        keys->leavesTitleOrder = false;
        // The key prepared by booksChanged is used only if the title has not changed again since.
        if (keys->nextKey && keys->nextTitle == book->title)
            keys->sortKey = std::move(*keys->nextKey);
        else
            keys->sortKey = collator().sortKey(book->title);
        keys->nextKey.reset();
        keys->nextTitle.clear();
        keys->take(*book);
        added.push_back(keys);
    }
    updateTitleRanks(removed, added);
    const bool titlesChanged = !removed.empty() || !added.empty();
    for (const BookSortOrder order : BookSortOrder::allCases()) {
        // Any moved row spoils all four orders. Otherwise dates affect recent and added, titles
        // affect title and progress, and progress affects only its own order: a new opening date
        // alone leaves title and progress cached.
        const bool keeps = sameRows
            && (order == BookSortOrder::recent || order == BookSortOrder::added
                    ? !changes.dates
                    : !titlesChanged && !(order == BookSortOrder::progress && changes.progress));
        if (!keeps)
            m_orders[size_t(BookSortOrder::Value(order))].reset();
    }
}

// Expects removed records to be out of m_titleOrder already and uses that list only to see whether
// anything changed.
void ShelfQuery::updateTitleRanks(
    const std::vector<Keys *> &removed, const std::vector<Keys *> &added)
{
    if (removed.empty() && added.empty())
        return;
    std::vector<Keys *> incoming = added;
    std::stable_sort(incoming.begin(), incoming.end(),
        [](const Keys *a, const Keys *b) { return keyBefore(a->sortKey, b->sortKey); });
    std::vector<Keys *> merged;
    merged.reserve(m_titleOrder.size() + incoming.size());
    // Merging needs m_titleOrder sorted under the current keys, and then only the incoming titles
    // have to be sorted, not the whole shelf.
    std::merge(m_titleOrder.begin(), m_titleOrder.end(), incoming.begin(), incoming.end(),
        std::back_inserter(merged),
        [](const Keys *a, const Keys *b) { return keyBefore(a->sortKey, b->sortKey); });
    m_titleOrder = std::move(merged);
    // Titles that compare the same share a rank, and so leave the pair to stability.
    quint32 rank = 0;
    // Titles 第2章, 第10章, 第10章 get the ranks 0, 1, 1.
    for (size_t i = 0; i < m_titleOrder.size(); ++i) {
        if (i > 0 && m_titleOrder[i - 1]->sortKey.compare(m_titleOrder[i]->sortKey) != 0)
            ++rank;
        m_titleOrder[i]->titleRank = rank;
    }
}

// Returns the rows of the whole list in one order, sorting only if applyChanges has dropped it.
// The rules match sortedBooks; starting from ascending rows, the stable sort leaves ties in list
// order.
const std::vector<qsizetype> &ShelfQuery::order(BookSortOrder order)
{
    std::optional<std::vector<qsizetype>> &slot = m_orders[size_t(BookSortOrder::Value(order))];
    if (slot)
        return *slot;
    const size_t n = m_keys.size();
    std::vector<qsizetype> rows(n);
    std::iota(rows.begin(), rows.end(), qsizetype(0));
    // Plain arrays of the keys, so the comparisons touch no book.
    switch (order) {
    case BookSortOrder::recent:
    case BookSortOrder::added: {
        std::vector<Date> key;
        key.reserve(n);
        for (const Keys *k : m_keys)
            key.push_back(order == BookSortOrder::recent ? k->recent : k->added);
        std::stable_sort(rows.begin(), rows.end(),
            [&](qsizetype a, qsizetype b) { return key[size_t(a)] > key[size_t(b)]; });
        break;
    }
    case BookSortOrder::title: {
        std::vector<quint32> rank;
        rank.reserve(n);
        for (const Keys *k : m_keys)
            rank.push_back(k->titleRank);
        std::stable_sort(rows.begin(), rows.end(),
            [&](qsizetype a, qsizetype b) { return rank[size_t(a)] < rank[size_t(b)]; });
        break;
    }
    case BookSortOrder::progress: {
        std::vector<std::pair<double, quint32>> key;
        key.reserve(n);
        for (const Keys *k : m_keys)
            key.emplace_back(k->progress, k->titleRank);
        std::stable_sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) {
            const auto &ka = key[size_t(a)];
            const auto &kb = key[size_t(b)];
            if (ka.first != kb.first)
                return ka.first > kb.first;
            return ka.second < kb.second;
        });
        break;
    }
    }
    slot = std::move(rows);
    return *slot;
}

// The returned rows live in m_last, so the reference holds only until the next query or setBooks.
// A change not reported through setBooks or booksChanged goes unnoticed here.
const std::vector<qsizetype> &ShelfQuery::displayedRows(
    const BookRows &books, const BookshelfFilter &filter, BookSortOrder sortOrder)
{
    if (!applyPending(books))
        setBooks(books);
    Q_ASSERT(size_t(books.size()) == m_keys.size());
    const QString trimmed = filter.query.trimmed();
    const QString needle = trimmed.isEmpty() ? QString() : searchFolded(trimmed);
    const std::vector<qsizetype> &all = order(sortOrder);
    // A query typed further finds a subset of what the shorter one found, in the same order.
    const bool narrowing = m_last && m_last->order == sortOrder && m_last->format == filter.format
        && m_last->status == filter.status && needle.contains(m_last->needle);
    // After "boo", the query "book" tests only the rows "boo" found; deleting back to "boo" starts
    // from the full order again.
    const std::vector<qsizetype> &candidates = narrowing ? m_last->rows : all;

    std::vector<qsizetype> rows;
    const bool everything = !filter.format && !filter.status && needle.isEmpty();
    if (everything) {
        rows = all;
    } else {
        rows.reserve(candidates.size());
        for (const qsizetype row : candidates) {
            const Keys &k = *m_keys[size_t(row)];
            if (filter.format && k.format != *filter.format)
                continue;
            if (filter.status && k.status != *filter.status)
                continue;
            // The needle must lie whole within the title or within the author; a match spanning
            // the two does not count.
            if (!needle.isEmpty() && !k.foldedTitle.contains(needle)
                && !(k.author && k.foldedAuthor.contains(needle)))
                continue;
            rows.push_back(row);
        }
    }

    // Replaced only after the loop, because candidates may refer to the old m_last->rows.
    m_last = Last{ filter.format, filter.status, needle, sortOrder, std::move(rows) };
    return m_last->rows;
}

// Copies the books out, so unlike the rows the result stays valid after later queries.
QList<Book> ShelfQuery::displayed(
    const BookRows &books, const BookshelfFilter &filter, BookSortOrder sortOrder)
{
    const std::vector<qsizetype> &rows = displayedRows(books, filter, sortOrder);
    QList<Book> result;
    result.reserve(qsizetype(rows.size()));
    for (const qsizetype row : rows)
        result.append(books.at(row));
    return result;
}

} // namespace quillmere
