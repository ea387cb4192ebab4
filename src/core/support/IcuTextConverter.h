#pragma once

#include <QByteArrayView>
#include <QString>

struct UConverter;

namespace quillmere {

// Runs `converter` over bytes onto the end of out, growing out from `room` units as ICU asks;
// out ends after the last unit written either way. `flush` ends the input. False when ICU
// failed.
bool icuConvertAppending(
    UConverter *converter, QByteArrayView bytes, bool flush, qsizetype room, QString &out);

// A strict ICU converter to UTF-16: an invalid or truncated byte sequence is refused, never
// replaced. Each call converts one complete piece; no state carries over between calls.
class IcuTextConverter
{
public:
    explicit IcuTextConverter(const char *converterName);
    ~IcuTextConverter();
    IcuTextConverter(IcuTextConverter &&other) noexcept;
    IcuTextConverter &operator=(IcuTextConverter &&other) noexcept;
    IcuTextConverter(const IcuTextConverter &) = delete;
    IcuTextConverter &operator=(const IcuTextConverter &) = delete;

    // Appends the text of bytes to out; false, with out unchanged, when the bytes are not valid.
    bool appendDecoded(QByteArrayView bytes, QString &out);

private:
    UConverter *m_converter = nullptr;
};

} // namespace quillmere
