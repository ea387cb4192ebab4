#include "TextSearch.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>

#include <QStringView>
#include <QVarLengthArray>

#include <algorithm>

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

// Matches the folded query at position; the end of the matched text, or -1.
qsizetype matchAt(const char16_t *units, qsizetype n, qsizetype position,
    const QVarLengthArray<char32_t, 32> &foldedQuery)
{
    qsizetype i = position;
    for (char32_t wanted : foldedQuery) {
        if (i >= n)
            return -1;
        qsizetype width = 1;
        if (fold(codePointAt(units, n, i, &width)) != wanted)
            return -1;
        i += width;
    }
    return i;
}

// The first UTF-16 units of every character that folds to c.
QVarLengthArray<char16_t, 8> leadUnitsFoldingTo(char32_t c)
{
    icu::UnicodeSet closure{ UChar32(c), UChar32(c) };
    closure.closeOver(USET_CASE_INSENSITIVE);
    closure.removeAllStrings();
    QVarLengthArray<char16_t, 8> units;
    auto add = [&](char16_t u) {
        if (!std::count(units.begin(), units.end(), u))
            units.append(u);
    };
    add(QChar::requiresSurrogates(c) ? QChar::highSurrogate(c) : char16_t(c));
    for (int32_t r = 0; r < closure.getRangeCount(); ++r) {
        for (UChar32 x = closure.getRangeStart(r); x <= closure.getRangeEnd(r); ++x) {
            if (fold(char32_t(x)) != fold(c))
                continue;
            add(QChar::requiresSurrogates(char32_t(x)) ? QChar::highSurrogate(char32_t(x))
                                                       : char16_t(x));
        }
    }
    return units;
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

QList<TextSearchResult> TextSearch::find(
    const QString &query, const QString &text, qsizetype maxResults, qsizetype contextLength)
{
    QList<TextSearchResult> results;
    const QString needle = query.trimmed();
    if (needle.isEmpty() || text.isEmpty() || maxResults <= 0)
        return results;
    contextLength = std::max<qsizetype>(contextLength, 0);

    QVarLengthArray<char32_t, 32> foldedQuery;
    for (qsizetype i = 0, width = 1; i < needle.size(); i += width)
        foldedQuery.append(fold(codePointAt(
            reinterpret_cast<const char16_t *>(needle.constData()), needle.size(), i, &width)));
    const QVarLengthArray<char16_t, 8> leads = leadUnitsFoldingTo(foldedQuery.first());

    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    const QStringView view(text);
    qsizetype position = 0;
    while (results.size() < maxResults) {
        qsizetype matchStart = -1;
        qsizetype matchEnd = -1;
        for (qsizetype from = position; from < n;) {
            qsizetype candidate = -1;
            if (leads.size() == 1) {
                candidate = view.indexOf(QChar(leads.first()), from);
            } else {
                const char16_t *hit
                    = std::find_first_of(units + from, units + n, leads.begin(), leads.end());
                candidate = hit == units + n ? -1 : hit - units;
            }
            if (candidate < 0)
                break;
            const qsizetype end = matchAt(units, n, candidate, foldedQuery);
            if (end >= 0) {
                matchStart = candidate;
                matchEnd = end;
                break;
            }
            from = candidate + 1;
        }
        if (matchStart < 0)
            break;

        const qsizetype before
            = contextStart(units, std::max<qsizetype>(0, matchStart - contextLength), matchStart);
        const qsizetype after
            = contextEnd(units, n, matchEnd + std::min(contextLength, n - matchEnd), matchEnd);
        QString snippet = text.mid(before, after - before);
        snippet.replace(u'\n', u' ');
        results.append(TextSearchResult{
            results.size(), { matchStart, matchEnd - matchStart }, std::move(snippet) });

        position = matchStart + std::max<qsizetype>(matchEnd - matchStart, 1);
        if (position >= n)
            break;
    }
    return results;
}

} // namespace quillmere
