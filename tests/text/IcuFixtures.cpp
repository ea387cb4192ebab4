/*
 * Turns UTF-16 text into the bytes of a named encoding through ICU, and ends the test program when
 * the converter is unknown or the conversion fails.
 */
#include "IcuFixtures.h"

#include <unicode/ucnv.h>

QByteArray encoded(const QString &text, const char *converterName)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(converterName, &status);
    if (U_FAILURE(status))
        qFatal("no converter %s", converterName);
    // By default ICU writes a substitute for a character the encoding lacks; stopping turns that
    // into an error, except for ignorable characters such as U+FEFF, which are skipped.
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    QByteArray bytes(text.size() * 4 + 8, Qt::Uninitialized);
    const int32_t length = ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
        reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        qFatal("cannot encode the fixture in %s: %s", converterName, u_errorName(status));
    bytes.truncate(length);
    return bytes;
}
