#pragma once

// The generated Chinese novel the text benchmarks share: 100,000 paragraphs of common
// characters, a "第N章" heading every 100, the same text on every run.
#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <unicode/ucnv.h>

namespace benchsupport {

inline constexpr int novelParagraphs = 100000;
inline constexpr int novelChapterEvery = 100;

// Paragraphs drawn from `pool`; with a `word`, it ends every `wordEvery`-th paragraph once.
inline QString generateNovel(const QString &pool, const QString &word = {}, int wordEvery = 0)
{
    QRandomGenerator random(20261227);
    QString text;
    text.reserve(qsizetype(novelParagraphs) * 105);
    int chapter = 0;
    for (int p = 0; p < novelParagraphs; ++p) {
        if (p % novelChapterEvery == 0)
            text += QStringLiteral("第%1章 风起云涌\r\n\r\n").arg(++chapter);
        text += QStringLiteral("\u3000\u3000");
        const int length = 80 + int(random.bounded(40));
        for (int i = 0; i < length; ++i) {
            if (i > 0 && i % 17 == 0)
                text += u'，';
            text += pool.at(random.bounded(int(pool.size())));
        }
        if (wordEvery > 0 && p % wordEvery == wordEvery / 2)
            text += word;
        text += QStringLiteral("。\r\n");
    }
    return text;
}

// A novel in dialogue: mostly short quoted lines, a narrative paragraph now and then and a long
// one (1,500–4,000 characters) every 150 lines, so lines per paragraph vary widely.
inline QString generateDialogueNovel(const QString &pool)
{
    QRandomGenerator random(20261228);
    QString text;
    text.reserve(qsizetype(novelParagraphs) * 60);
    int chapter = 0;
    const auto words = [&](int length) {
        for (int i = 0; i < length; ++i) {
            if (i > 0 && i % 13 == 0)
                text += u'，';
            text += pool.at(random.bounded(int(pool.size())));
        }
    };
    for (int p = 0; p < novelParagraphs; ++p) {
        if (p % (novelChapterEvery * 3) == 0)
            text += QStringLiteral("第%1章 夜话\r\n\r\n").arg(++chapter);
        if (p % 150 == 75) {
            text += QStringLiteral("\u3000\u3000");
            words(1500 + int(random.bounded(2500)));
            text += QStringLiteral("。\r\n");
        } else if (random.bounded(5) == 0) {
            text += QStringLiteral("\u3000\u3000");
            words(40 + int(random.bounded(120)));
            text += QStringLiteral("。\r\n");
        } else {
            text += QStringLiteral("\u3000\u3000“");
            words(2 + int(random.bounded(24)));
            text += random.bounded(3) == 0 ? QStringLiteral("？”她问。\r\n")
                                           : QStringLiteral("。”\r\n");
        }
    }
    return text;
}

inline QByteArray toGb18030(const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open("gb18030", &status);
    QByteArray bytes(text.size() * 4, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
        reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), &status);
    ucnv_close(converter);
    bytes.truncate(U_SUCCESS(status) ? n : 0);
    return bytes;
}

} // namespace benchsupport
