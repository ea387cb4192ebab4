#pragma once

// The reading notes the library benchmarks give every book: a quote, a comment and a text range
// each, the same on every run.
#include "Date.h"
#include "ReadingNote.h"

#include <QList>
#include <QString>

namespace benchsupport {

inline QList<quillmere::ReadingNote> generatedNotes(int count)
{
    using namespace quillmere;
    QList<ReadingNote> notes;
    notes.reserve(count);
    for (int n = 0; n < count; ++n) {
        notes.append(ReadingNote({ .createdAt = Date(700000000 + n),
            .quote = QStringLiteral("那一年，他在江边第%1次看见了远处的灯火。").arg(n),
            .note = QStringLiteral("读到这里想起了小时候的事。"),
            .progress = n / 20.0,
            .textRangeLocation = qint64(n) * 1000,
            .textRangeLength = 24 }));
    }
    return notes;
}

} // namespace benchsupport
