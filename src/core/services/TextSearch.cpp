#include "TextSearch.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <QStringView>

#include <algorithm>
#include <memory>
#include <vector>

namespace quillmere {

namespace {

char32_t fold(char32_t c)
{
    return char32_t(u_foldCase(UChar32(c), U_FOLD_CASE_DEFAULT));
}

char32_t codePointAt(const char16_t *units, qsizetype n, qsizetype i, qsizetype *width)
{
    const char16_t c = units[i];
    if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
        *width = 2;
        return QChar::surrogateToUcs4(c, units[i + 1]);
    }
    *width = 1;
    return c;
}

// Cuts text into normalisation segments (a character and the marks that combine with it) and
// gives each segment's case-folded canonical decomposition. Text and query go through the same
// steps, so equivalent spellings give equal code points.
class Folder
{
public:
    Folder()
    {
        UErrorCode status = U_ZERO_ERROR;
        m_nfd = icu::Normalizer2::getNFDInstance(status);
        if (U_FAILURE(status))
            m_nfd = nullptr;
    }

    // The end of the segment that starts at i.
    qsizetype segmentEnd(const char16_t *units, qsizetype n, qsizetype i) const
    {
        qsizetype width = 1;
        codePointAt(units, n, i, &width);
        qsizetype end = i + width;
        while (m_nfd && end < n) {
            const char32_t next = codePointAt(units, n, end, &width);
            if (m_nfd->hasBoundaryBefore(UChar32(next)))
                break;
            end += width;
        }
        return end;
    }

    void foldSegment(const char16_t *units, qsizetype n, qsizetype start, qsizetype end,
        std::vector<char32_t> &out)
    {
        out.clear();
        qsizetype width = 1;
        const char32_t first = codePointAt(units, n, start, &width);
        icu::UnicodeString decomposition;
        // Most of a novel: one character with no decomposition.
        if (!m_nfd
            || (start + width == end && !m_nfd->getDecomposition(UChar32(first), decomposition))) {
            out.push_back(fold(first));
            return;
        }
        UErrorCode status = U_ZERO_ERROR;
        const icu::UnicodeString source(
            false, reinterpret_cast<const UChar *>(units + start), int32_t(end - start));
        icu::UnicodeString decomposed = m_nfd->normalize(source, status);
        icu::UnicodeString folded;
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 c = decomposed.char32At(i);
            folded.append(UChar32(fold(char32_t(c))));
            i += U16_LENGTH(c);
        }
        // Folding can change a mark's combining class; put the marks back in canonical order.
        decomposed = m_nfd->normalize(folded, status);
        if (U_FAILURE(status))
            decomposed = folded;
        for (int32_t i = 0; i < decomposed.length();) {
            const UChar32 c = decomposed.char32At(i);
            out.push_back(char32_t(c));
            i += U16_LENGTH(c);
        }
    }

private:
    const icu::Normalizer2 *m_nfd = nullptr;
};

// Units that are a whole character on their own, need no decomposition and fold at most to
// ASCII lower case: ASCII, the common Han blocks and CJK punctuation. Most of a novel.
bool isInert(char16_t c)
{
    return c < 0x80 || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)
        || (c >= 0x3000 && c <= 0x3029) || (c >= 0xFF01 && c <= 0xFF20);
}

char32_t foldInert(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char32_t(c + 32) : char32_t(c);
}

// Moves a context cut that would fall between the halves of a surrogate pair inward.
qsizetype contextStart(const char16_t *units, qsizetype start, qsizetype matchStart)
{
    if (start > 0 && start < matchStart && QChar::isLowSurrogate(units[start])
        && QChar::isHighSurrogate(units[start - 1]))
        return start + 1;
    return start;
}

qsizetype contextEnd(const char16_t *units, qsizetype n, qsizetype end, qsizetype matchEnd)
{
    if (end < n && end > matchEnd && QChar::isHighSurrogate(units[end - 1])
        && QChar::isLowSurrogate(units[end]))
        return end - 1;
    return end;
}

} // namespace

QList<TextSearchResult> TextSearch::find(const QString &query, const QString &text,
    qsizetype maxResults, qsizetype contextLength, const Cancelled &cancelled)
{
    QList<TextSearchResult> results;
    const QString needle = query.trimmed();
    if (needle.isEmpty() || text.isEmpty() || maxResults <= 0)
        return results;
    contextLength = std::max<qsizetype>(contextLength, 0);

    Folder folder;
    std::vector<char32_t> pattern;
    {
        const auto *q = reinterpret_cast<const char16_t *>(needle.constData());
        const qsizetype m = needle.size();
        std::vector<char32_t> piece;
        for (qsizetype i = 0; i < m;) {
            const qsizetype end = folder.segmentEnd(q, m, i);
            folder.foldSegment(q, m, i, end, piece);
            pattern.insert(pattern.end(), piece.begin(), piece.end());
            i = end;
        }
    }
    const qsizetype m = qsizetype(pattern.size());

    // Knuth–Morris–Pratt over the folded code points: one step per code point of the text,
    // whatever the query.
    std::vector<qsizetype> border(std::size_t(m) + 1, 0);
    border[0] = -1;
    for (qsizetype i = 1, k = 0; i < m; ++i) {
        while (k > 0 && pattern[std::size_t(i)] != pattern[std::size_t(k)])
            k = border[std::size_t(k)];
        if (pattern[std::size_t(i)] == pattern[std::size_t(k)])
            ++k;
        border[std::size_t(i) + 1] = k;
    }
    border[0] = 0;

    // Where each of the last m folded code points came from: its segment's start in the text,
    // or -1 when it is not the first code point of its segment.
    std::vector<qsizetype> origins(std::size_t(m), -1);

    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> graphemes(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        graphemes.reset();
    // Through a UText the iterator reads the text in place; given a UnicodeString it would copy
    // the whole book before the first hit, however near the start the hits are.
    const std::unique_ptr<UText, UText *(*)(UText *)> source(
        utext_openUChars(nullptr, reinterpret_cast<const UChar *>(text.constData()),
            int64_t(text.size()), &status),
        utext_close);
    if (graphemes && U_SUCCESS(status))
        graphemes->setText(source.get(), status);
    if (U_FAILURE(status))
        graphemes.reset();
    const auto isGraphemeBoundary = [&](qsizetype offset) {
        return !graphemes || offset <= 0 || offset >= text.size()
            || graphemes->isBoundary(int32_t(offset));
    };

    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    std::vector<char32_t> piece;
    qsizetype state = 0;
    std::size_t ring = 0; // where the next folded code point's origin goes
    qsizetype steps = 0;
    for (qsizetype i = 0; i < n && results.size() < maxResults;) {
        if (cancelled && (++steps & 0xFFFF) == 0 && cancelled())
            break;
        qsizetype end;
        if (isInert(units[i]) && (i + 1 == n || isInert(units[i + 1]))) {
            end = i + 1;
            piece.resize(1);
            piece[0] = foldInert(units[i]);
        } else {
            end = folder.segmentEnd(units, n, i);
            folder.foldSegment(units, n, i, end, piece);
        }
        for (std::size_t j = 0; j < piece.size(); ++j) {
            origins[ring] = j == 0 ? i : -1;
            ring = ring + 1 == origins.size() ? 0 : ring + 1;
            while (state > 0 && piece[j] != pattern[std::size_t(state)])
                state = border[std::size_t(state)];
            if (piece[j] == pattern[std::size_t(state)])
                ++state;
            if (state < m)
                continue;
            // A whole pattern: it counts only from a segment's start to a segment's end, on
            // character boundaries as the reader sees them.
            const qsizetype matchStart = origins[ring];
            const bool whole = matchStart >= 0 && j + 1 == piece.size()
                && isGraphemeBoundary(matchStart) && isGraphemeBoundary(end);
            if (!whole) {
                state = border[std::size_t(m)];
                continue;
            }
            const qsizetype matchEnd = end;
            const qsizetype before = contextStart(
                units, std::max<qsizetype>(0, matchStart - contextLength), matchStart);
            const qsizetype after
                = contextEnd(units, n, matchEnd + std::min(contextLength, n - matchEnd), matchEnd);
            QString snippet = text.mid(before, after - before);
            snippet.replace(u'\n', u' ');
            results.append(TextSearchResult{
                results.size(), { matchStart, matchEnd - matchStart }, std::move(snippet) });
            state = 0;
        }
        i = end;
    }
    return results;
}

} // namespace quillmere
