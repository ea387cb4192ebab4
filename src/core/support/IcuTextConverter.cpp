/*
 * Converts bytes to UTF-16 straight into the tail of a QString. icuConvertAppending is the shared
 * loop that grows the string and leaves error handling to the converter's callback.
 * IcuTextConverter owns a converter set to stop at the first bad sequence, and treats each call as
 * a complete text.
 */
#include "IcuTextConverter.h"

#include <unicode/ucnv.h>

#include <utility>

namespace quillmere {

// On failure out keeps whatever was converted before the error; a caller that wants it unchanged
// must truncate it.
bool icuConvertAppending(
    UConverter *converter, QByteArrayView bytes, bool flush, qsizetype room, QString &out)
{
    const char *source = bytes.data();
    const char *const sourceEnd = source + bytes.size();
    qsizetype written = out.size();
    for (;;) {
        out.resize(written + room);
        auto *base = reinterpret_cast<UChar *>(out.data());
        UChar *target = base + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(
            converter, &target, base + out.size(), &source, sourceEnd, nullptr, flush, &status);
        // Kept as an offset because the next resize may move the buffer and leave target dangling.
        written = target - base;
        // ICU has advanced source, so the next round continues with the unread bytes. With 10
        // left, room becomes 26; the extra 16 give space even when all bytes are consumed but
        // output is still held.
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            room = (sourceEnd - source) + 16;
            continue;
        }
        out.truncate(written);
        return !U_FAILURE(status);
    }
}

IcuTextConverter::IcuTextConverter(const char *converterName)
{
    UErrorCode status = U_ZERO_ERROR;
    m_converter = ucnv_open(converterName, &status);
    if (U_FAILURE(status)) {
        m_converter = nullptr;
        return;
    }
    ucnv_setToUCallBack(m_converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) {
        ucnv_close(m_converter);
        m_converter = nullptr;
    }
}

IcuTextConverter::~IcuTextConverter()
{
    if (m_converter)
        ucnv_close(m_converter);
}

IcuTextConverter::IcuTextConverter(IcuTextConverter &&other) noexcept
    : m_converter(std::exchange(other.m_converter, nullptr))
{
}

IcuTextConverter &IcuTextConverter::operator=(IcuTextConverter &&other) noexcept
{
    // The previous converter passes to other, whose destructor closes it.
    std::swap(m_converter, other.m_converter);
    return *this;
}

bool IcuTextConverter::appendDecoded(QByteArrayView bytes, QString &out)
{
    if (!m_converter)
        return false;
    if (bytes.isEmpty())
        return true;
    // Drops state left by an earlier call, including a failed one. As the call also flushes, bytes
    // must end on a character boundary or the conversion fails.
    ucnv_reset(m_converter);
    const qsizetype start = out.size();
    // None of our encodings yields more UTF-16 units than bytes; the loop covers any other.
    if (!icuConvertAppending(m_converter, bytes, true, bytes.size() + 1, out)) {
        out.truncate(start);
        return false;
    }
    return true;
}

} // namespace quillmere
