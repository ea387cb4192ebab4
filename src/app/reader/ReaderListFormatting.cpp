/*
 * Builds the short date labels for lists with ICU, so field order and separators follow Chinese
 * usage. The pattern is worked out once per process, while a formatter is built for each call.
 */
#include "ReaderListFormatting.h"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <memory>

namespace quillmere {

namespace {

const icu::Locale &displayLocale()
{
    // The interface is Simplified Chinese whatever the process locale says.
    static const icu::Locale locale("zh_CN");
    return locale;
}

icu::UnicodeString datePattern()
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(displayLocale(), status));
    if (U_FAILURE(status) || !generator)
        return icu::UnicodeString(u"M月d日 HH:mm");
    // The skeleton names only the wanted fields; ICU picks their order and literals for the
    // locale.
    icu::UnicodeString pattern
        = generator->getBestPattern(icu::UnicodeString(u"MMM d HH:mm"), status);
    if (U_FAILURE(status) || pattern.isEmpty())
        return icu::UnicodeString(u"M月d日 HH:mm");
    return pattern;
}

} // namespace

QString ReaderListFormatting::dateText(Date date)
{
    // If the fallback pattern was taken on the first call, it stays for the whole process.
    static const icu::UnicodeString pattern = datePattern();
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(pattern, displayLocale(), status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString text;
    // UDate counts milliseconds since the epoch, so 1.5 seconds becomes 1500.
    formatter.format(UDate(date.unixSeconds() * 1000.0), text);
    // Both strings hold UTF-16 code units, so the cast needs no conversion.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace quillmere
