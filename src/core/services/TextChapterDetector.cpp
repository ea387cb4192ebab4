/*
 * Scans a text line by line and records the lines that look like chapter headings. Each line is
 * trimmed, then passes two cheap filters, its first character and its length, before the regular
 * expressions see it. The compiled patterns are shared by all calls, while matchers and the break
 * iterator carry state and are made anew for each call. A pattern or iterator that ICU cannot
 * create is done without instead of failing the call.
 */
#include "TextChapterDetector.h"

#include "LineRange.h"

#include <unicode/brkiter.h>
#include <unicode/regex.h>
#include <unicode/utext.h>

#include <array>
#include <memory>

namespace quillmere {

namespace {

// In order: numbered units such as 第十二章, named parts, English chapter or part numbers, and Chinese
// list numbers. A named part must be followed by white space, a listed mark or the line's end, so
// 序 alone matches but 序幕 does not. A new pattern also needs its first characters in
// mayStartHeading() and a larger array size here and below.
constexpr std::array<const char16_t *, 4> headingPatterns = {
    u"^第[0-9零〇一二三四五六七八九十百千万两]+[章节回卷部篇集]",
    u"^(序章|序言|序|前言|后记|尾声|楔子|引子|番外|正文)(\\s|[:：、.．]|$)",
    u"^(Chapter|CHAPTER|Part|PART)\\s+[0-9IVXLC]+",
    u"^[一二三四五六七八九十百]+[、.．]\\s*\\S",
};

// Compiled once; a compiled pattern is immutable and shared by every thread's matchers.
const std::array<std::unique_ptr<icu::RegexPattern>, 4> &compiledPatterns()
{
    // Initialisation of a function-local static runs once, even when several threads arrive
    // together.
    static const auto patterns = [] {
        std::array<std::unique_ptr<icu::RegexPattern>, 4> compiled;
        for (size_t i = 0; i < headingPatterns.size(); ++i) {
            UParseError parseError;
            UErrorCode status = U_ZERO_ERROR;
            compiled[i].reset(icu::RegexPattern::compile(
                icu::UnicodeString(headingPatterns[i]), 0, parseError, status));
            if (U_FAILURE(status))
                compiled[i].reset();
        }
        return compiled;
    }();
    return patterns;
}

// Every pattern is anchored at the line's start, so its first character must be one of these;
// the check keeps the regular expressions off ordinary paragraphs.
bool mayStartHeading(char16_t c)
{
    switch (c) {
    case u'第':
    case u'序':
    case u'前':
    case u'后':
    case u'尾':
    case u'楔':
    case u'引':
    case u'番':
    case u'正':
    case u'C':
    case u'P':
    case u'一':
    case u'二':
    case u'三':
    case u'四':
    case u'五':
    case u'六':
    case u'七':
    case u'八':
    case u'九':
    case u'十':
    case u'百':
        return true;
    default:
        return false;
    }
}

// True when the units hold at most `limit` user-perceived characters.
bool hasAtMostGraphemes(
    icu::BreakIterator *characters, const char16_t *units, qsizetype length, int limit)
{
    // Each perceived character takes at least one unit, so a line of 50 units or fewer passes a
    // limit of 50 without counting.
    if (length <= limit)
        return true;
    // Without an iterator a longer line cannot be counted and is turned down.
    if (!characters)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UText text = UTEXT_INITIALIZER;
    utext_openUChars(&text, units, length, &status);
    if (U_FAILURE(status))
        return false;
    characters->setText(&text, status);
    int count = 0;
    characters->first();
    while (characters->next() != icu::BreakIterator::DONE) {
        // Stops at the first character too many, so a long paragraph costs 51 steps for a limit of
        // 50.
        if (++count > limit)
            break;
    }
    utext_close(&text);
    return U_SUCCESS(status) && count <= limit;
}

} // namespace

QList<TextChapter> TextChapterDetector::detect(const QString &text)
{
    QList<TextChapter> chapters;
    const auto &patterns = compiledPatterns();
    std::array<std::unique_ptr<icu::RegexMatcher>, 4> matchers;
    for (size_t i = 0; i < patterns.size(); ++i) {
        UErrorCode status = U_ZERO_ERROR;
        if (patterns[i])
            matchers[i].reset(patterns[i]->matcher(status));
        if (U_FAILURE(status))
            matchers[i].reset();
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status))
        characters.reset();

    const auto *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    qsizetype position = 0;
    while (position < n) {
        const LineRange line = lineRange(text, position);
        if (line.length() == 0)
            break;
        qsizetype start = line.start;
        qsizetype end = line.end;
        while (start < end && QChar::isSpace(units[start]))
            ++start;
        while (end > start && QChar::isSpace(units[end - 1]))
            --end;
        if (end > start && mayStartHeading(units[start])
            && hasAtMostGraphemes(
                characters.get(), units + start, end - start, maximumTitleLength)) {
            // Aliases the text's own units without copying; the matcher refers to it in turn, so
            // it has to live through the loop below.
            const icu::UnicodeString candidate(false, units + start, int32_t(end - start));
            for (auto &matcher : matchers) {
                if (!matcher)
                    continue;
                UErrorCode matchStatus = U_ZERO_ERROR;
                matcher->reset(candidate);
                if (matcher->find(matchStatus) && U_SUCCESS(matchStatus)) {
                    // The title is the trimmed line, but the position is the start of the
                    // untrimmed line, before any indentation.
                    chapters.append(TextChapter{
                        QString(reinterpret_cast<const QChar *>(units + start), end - start),
                        line.start });
                    // One match is enough; going on could list the same line twice.
                    break;
                }
            }
        }
        // Guards against an endless loop: each round has to move forward.
        if (line.end <= position)
            break;
        position = line.end;
    }
    return chapters;
}

} // namespace quillmere
