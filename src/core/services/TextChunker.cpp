/*
 * Cleans up decoded text in one pass and splits it into paragraphs. normalize() copies the lines
 * worth keeping into a buffer as long as the input and cuts it to size at the end. paragraphs()
 * builds on that result, so it only has to split at LF.
 */
#include "TextChunker.h"

#include "Whitespace.h"

#include <cstring>

namespace quillmere {

namespace {

bool isBlank(const char16_t *begin, const char16_t *end)
{
    for (const char16_t *c = begin; c != end; ++c) {
        if (!isHorizontalWhitespace(*c))
            return false;
    }
    return true;
}

} // namespace

QString TextChunker::normalize(const QString &text)
{
    const qsizetype n = text.size();
    const auto *in = reinterpret_cast<const char16_t *>(text.constData());
    // The output never outgrows the input: every line break written stands for one read.
    QString result(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype written = 0;

    // A leading byte order mark is skipped, as it is not part of the text.
    qsizetype i = (n > 0 && in[0] == 0xFEFF) ? 1 : 0;
    bool anyLine = false;
    // Blank lines are only remembered here and written when another text line follows. That merges
    // runs of them and drops those at either end: "A", two blank lines and "B" become "A", one
    // blank line and "B".
    bool blankPending = false;
    for (;;) {
        const qsizetype lineStart = i;
        while (i < n && in[i] != u'\n' && in[i] != u'\r')
            ++i;
        qsizetype lineEnd = i;
        // Only the end is trimmed; indentation at the start of a line stays.
        while (lineEnd > lineStart && (in[lineEnd - 1] == u' ' || in[lineEnd - 1] == u'\t'))
            --lineEnd;
        if (!isBlank(in + lineStart, in + lineEnd)) {
            if (anyLine) {
                if (blankPending)
                    out[written++] = u'\n';
                out[written++] = u'\n';
            }
            const qsizetype length = lineEnd - lineStart;
            std::memcpy(out + written, in + lineStart, size_t(length) * sizeof(char16_t));
            written += length;
            anyLine = true;
            blankPending = false;
        } else if (anyLine) {
            blankPending = true;
        }
        if (i >= n)
            break;
        // CR LF counts as one line break; a lone CR or LF counts as one as well.
        i += (in[i] == u'\r' && i + 1 < n && in[i + 1] == u'\n') ? 2 : 1;
    }
    result.truncate(written);
    return result;
}

QStringList TextChunker::paragraphs(const QString &text)
{
    const QString normalized = normalize(text);
    QStringList result;
    for (QStringView line : QStringView(normalized).split(u'\n')) {
        qsizetype start = 0;
        qsizetype end = line.size();
        while (start < end && isHorizontalWhitespace(line[start].unicode()))
            ++start;
        while (end > start && isHorizontalWhitespace(line[end - 1].unicode()))
            --end;
        // Skips the blank lines normalize() leaves between paragraphs.
        if (end > start)
            result.append(line.sliced(start, end - start).toString());
    }
    return result;
}

} // namespace quillmere
