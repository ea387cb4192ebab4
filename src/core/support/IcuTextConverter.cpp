#include "IcuTextConverter.h"

#include <unicode/ucnv.h>

#include <utility>

namespace quillmere {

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
    std::swap(m_converter, other.m_converter);
    return *this;
}

bool IcuTextConverter::appendDecoded(QByteArrayView bytes, QString &out)
{
    if (!m_converter)
        return false;
    if (bytes.isEmpty())
        return true;
    ucnv_reset(m_converter);
    const qsizetype start = out.size();
    // None of our encodings yields more UTF-16 units than bytes; the loop covers any other.
    qsizetype room = bytes.size() + 1;
    const char *source = bytes.data();
    const char *const sourceEnd = source + bytes.size();
    qsizetype written = start;
    for (;;) {
        out.resize(written + room);
        auto *base = reinterpret_cast<UChar *>(out.data());
        UChar *target = base + written;
        UErrorCode status = U_ZERO_ERROR;
        ucnv_toUnicode(
            m_converter, &target, base + out.size(), &source, sourceEnd, nullptr, true, &status);
        written = target - base;
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            room = (sourceEnd - source) + 16;
            continue;
        }
        if (U_FAILURE(status)) {
            out.truncate(start);
            return false;
        }
        out.truncate(written);
        return true;
    }
}

} // namespace quillmere
