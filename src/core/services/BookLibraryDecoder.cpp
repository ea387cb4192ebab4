/*
 * Decodes a JSON array of books, splitting the work over several threads when the text is large. A
 * single scan first cuts the top-level array into byte ranges without checking what they hold.
 * Worker threads and the calling thread then take ranges in chunks from a shared counter and parse
 * each into its own slot, so the order of the array is kept. Any doubt in the scan or exception in
 * a worker discards the partial result and decodes the whole text again with Book::decodeList.
 */
#include "BookLibraryDecoder.h"

#include "Error.h"
#include "JsonValue.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace quillmere {

namespace {

constexpr qsizetype parallelFrom = 1 << 20; // smaller texts are decoded at once
constexpr int deepestVouched = 64; // the strict reader allows far more; those go the long way

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

struct Span
{
    // Half-open offsets into the scanned text, surrounding spaces included: "[1, 2]" gives 1 to 2
    // and 3 to 5.
    qsizetype begin;
    qsizetype end;
};

// The top-level array's elements, or nothing when the text is not plainly one array.
std::optional<std::vector<Span>> elementSpans(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n && isSpace(p[i]))
        ++i;
    if (i == n || p[i] != '[')
        return std::nullopt;
    ++i;
    std::vector<Span> spans;
    int depth = 1;
    qsizetype start = i;
    bool closed = false;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c == '"') {
            for (++i; i < n && p[i] != '"'; ++i) {
                // Skips the escaped character, so \" does not end the string. A backslash as the
                // last byte pushes i past n, which the check below catches.
                if (p[i] == '\\')
                    ++i;
            }
            if (i >= n)
                return std::nullopt;
        } else if (c == '{' || c == '[') {
            // The outer array counts as depth 1, so 63 levels inside it pass and the 64th gives
            // up.
            if (++depth > deepestVouched)
                return std::nullopt;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) {
                if (c != ']')
                    return std::nullopt;
                spans.push_back({ start, i });
                closed = true;
                ++i;
                break;
            }
        } else if (c == ',' && depth == 1) {
            // A trailing comma, as in "[1,]", leaves an empty last span, which fails to parse
            // later.
            spans.push_back({ start, i });
            start = i + 1;
        }
    }
    if (!closed)
        return std::nullopt;
    for (; i < n; ++i) {
        if (!isSpace(p[i]))
            return std::nullopt;
    }
    // "[]" and "[ ]" hold no element, not one empty one.
    if (spans.size() == 1) {
        const Span &only = spans.front();
        if (std::all_of(p + only.begin, p + only.end, isSpace))
            spans.clear();
    }
    return spans;
}

} // namespace

QList<Book> decodeBookList(const QByteArray &bytes)
{
    const unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    if (bytes.size() < parallelFrom || threads < 2)
        return Book::decodeList(bytes);
    const std::optional<std::vector<Span>> spans = elementSpans(bytes);
    if (!spans || spans->size() < std::size_t(2) * threads)
        return Book::decodeList(bytes);

    // Sized up front and never resized while threads run; each slot is written by one thread only,
    // so it needs no lock.
    std::vector<std::optional<Book>> books(spans->size());
    std::atomic_bool failed = false;
    std::atomic<size_t> next = 0;
    const auto work = [&] {
        constexpr size_t chunk = 64;
        for (;;) {
            // With 150 elements the claims start at 0, 64 and 128; the next gets 192 and ends its
            // thread.
            const size_t from = next.fetch_add(chunk);
            if (from >= spans->size() || failed)
                return;
            const size_t to = std::min(spans->size(), from + chunk);
            for (size_t k = from; k < to && !failed; ++k) {
                const Span &s = (*spans)[k];
                try {
                    const JsonValue value = JsonValue::parse(
                        QByteArray::fromRawData(bytes.constData() + s.begin, s.end - s.begin));
                    books[k] = Book::fromJson(value);
                } catch (...) {
                    // An exception leaving a thread's function would end the program, so it
                    // becomes a flag that also stops the others early.
                    failed = true;
                }
            }
        }
    };
    std::vector<std::thread> pool;
    // Threads that can't be started leave their share to the others: this thread works on
    // until every element is done.
    try {
        pool.reserve(threads - 1);
        for (unsigned t = 1; t < threads; ++t)
            pool.emplace_back(work);
    } catch (const std::system_error &) {
    } catch (const std::bad_alloc &) {
    }
    work();
    for (std::thread &t : pool)
        t.join();
    // The strict reader's own words for whatever is wrong.
    if (failed)
        return Book::decodeList(bytes);

    QList<Book> list;
    list.reserve(qsizetype(books.size()));
    // Every slot is filled here: all threads are joined and none failed.
    for (std::optional<Book> &b : books)
        list.append(std::move(*b));
    return list;
}

} // namespace quillmere
