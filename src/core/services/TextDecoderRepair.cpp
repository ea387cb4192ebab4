/*
 * Decodes bytes through an ICU converter whose error callback writes U+FFFD and tallies the damage
 * instead of stopping. The constructor ties the callback to the object's own tally, and append
 * feeds that one converter chunk by chunk. Nothing here refuses damaged text: the caller has to
 * check isValid and isAllowedIn.
 */
#include "TextDecoderRepair.h"

#include "IcuTextConverter.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>

#include <limits>

namespace quillmere {

namespace {

constexpr qsizetype damageWindow = 65536;

void substitute(const void *context, UConverterToUnicodeArgs *args, const char *, int32_t length,
    UConverterCallbackReason reason, UErrorCode *error)
{
    // Higher reasons are reset, close and clone notices, not bad input, so they must neither count
    // nor write.
    if (reason > UCNV_IRREGULAR)
        return;
    auto *damage = static_cast<TextDamage *>(const_cast<void *>(context));
    // Only a character cut by the flushed end lands here; it stays out of the counts, so
    // isAllowedIn never holds it against the text.
    if (*error == U_TRUNCATED_CHAR_FOUND && args->flush && args->source == args->sourceLimit) {
        damage->cutAtEnd = true;
    } else {
        ++damage->badSequences;
        damage->badBytes += length;
    }
    *error = U_ZERO_ERROR;
    const UChar replacement = 0xFFFD;
    ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

} // namespace

bool TextDamage::isAllowedIn(qsizetype totalBytes) const
{
    if (badSequences == 0)
        return true;
    // Rounds up: 100000 bytes make 2 windows, so 2 bad sequences pass if they span at most 100
    // bytes. Below 1000 bytes a single bad byte is already too much.
    const qsizetype windows = (totalBytes + damageWindow - 1) / damageWindow;
    return badSequences <= windows && badBytes * 1000 <= totalBytes;
}

TextRepairingConverter::TextRepairingConverter(const char *converterName)
{
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open(converterName, &status);
    if (U_FAILURE(status)) {
        m_converter = nullptr;
        return;
    }
    // ICU keeps the address of m_damage, so this object must stay where it was built.
    ucnv_setToUCallBack(m_converter, substitute, &m_damage, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(m_converter);
        m_converter = nullptr;
    }
}

TextRepairingConverter::~TextRepairingConverter()
{
    if (m_converter)
        ucnv_close(m_converter);
}

// A failure the callback did not clear sets a count no real size allows; half the maximum leaves
// room for later increments.
void TextRepairingConverter::append(QByteArrayView bytes, bool last, QString &out)
{
    if (!m_converter)
        return;
    // None of our encodings yields more UTF-16 units than bytes, plus a held character.
    if (!icuConvertAppending(m_converter, bytes, last, bytes.size() + 16, out))
        m_damage.badSequences = std::numeric_limits<qsizetype>::max() / 2;
}

} // namespace quillmere
