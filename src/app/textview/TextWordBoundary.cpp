/*
 * Finds a word in three steps: it moves the offset onto a character of its paragraph, cuts a
 * window of text around it that stops at paragraph separators, and asks ICU for the breaks there.
 * The result is shifted back to offsets of the whole text.
 */
#include "TextWordBoundary.h"

#include "TextLineLayouter.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace quillmere {

namespace {

// Breaks only need nearby context; a window keeps a giant paragraph from being scanned whole.
constexpr qint64 kWindow = 512;

// Moves a position between the two halves of a surrogate pair to the pair's start, so the window
// begins with a whole character.
qint64 stepOutOfPair(const QString &text, qint64 position)
{
    if (position > 0 && position < text.size() && text.at(position).isLowSurrogate()
        && text.at(position - 1).isHighSurrogate())
        return position - 1;
    return position;
}

} // namespace

std::pair<qint64, qint64> TextWordBoundary::wordAt(const QString &text, qint64 offset)
{
    const qint64 size = text.size();
    if (size == 0)
        return { 0, 0 };
    offset = std::clamp<qint64>(offset, 0, size);
    if (offset == size || TextLineLayouter::separatorLength(text, offset) > 0) {
        // Past the end of a paragraph: the word before it, if any.
        if (offset == 0 || TextLineLayouter::separatorLength(text, offset - 1) > 0)
            return { offset, offset };
        // In "ab" followed by a line break, offset 2 becomes 1 and yields the word [0, 2).
        --offset;
    }
    qint64 from = offset;
    while (from > 0 && offset - from < kWindow
        && TextLineLayouter::separatorLength(text, from - 1) == 0)
        --from;
    qint64 to = offset;
    while (to < size && to - offset < kWindow && TextLineLayouter::separatorLength(text, to) == 0)
        ++to;
    from = stepOutOfPair(text, from);
    if (to < size && text.at(to).isLowSurrogate())
        ++to;

    // Aliases the string's UTF-16 data without copying it, so the text must stay unchanged while
    // the window is in use; false says that no terminator follows.
    const icu::UnicodeString window(
        false, reinterpret_cast<const UChar *>(text.constData() + from), int32_t(to - from));
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> breaks(
        icu::BreakIterator::createWordInstance(icu::Locale("zh", "CN"), status));
    if (U_FAILURE(status) || !breaks)
        return { offset, offset };
    breaks->setText(window);
    const int32_t local = int32_t(offset - from);
    // The first break after the offset ends the word and the one before that starts it: in "hello
    // world", offset 7 gives 11, then 6.
    int32_t end = breaks->following(local);
    int32_t start = breaks->preceding(end);
    if (end == icu::BreakIterator::DONE)
        end = int32_t(to - from);
    if (start == icu::BreakIterator::DONE)
        start = 0;
    return { from + start, from + end };
}

} // namespace quillmere
