/*
 * Derives a book's status from its progress and opening date, and maps each status to a raw text
 * and a translated title. Reading a raw text back compares it with what rawValue gives, so both
 * directions share one table.
 */
#include "ReadingStatus.h"

#include "Book.h"
#include "ReadingProgress.h"

#include <QCoreApplication>

namespace quillmere {

ReadingStatus ReadingStatus::of(const Book &book)
{
    const double p = book.normalizedProgress();
    // Tested first, so a book at 0.996 is finished even when it has no opening date.
    if (p >= ReadingProgress::finishedThreshold)
        return finished;
    if (p > 0 || book.lastOpenedAt)
        return reading;
    return unstarted;
}

std::optional<ReadingStatus> ReadingStatus::fromRawValue(const QString &rawValue)
{
    for (ReadingStatus s : allCases()) {
        if (s.rawValue() == rawValue)
            return s;
    }
    return std::nullopt;
}

QString ReadingStatus::rawValue() const
{
    switch (m_value) {
    case unstarted:
        return QStringLiteral("unstarted");
    case reading:
        return QStringLiteral("reading");
    case finished:
        return QStringLiteral("finished");
    }
    return {};
}

QString ReadingStatus::title() const
{
    switch (m_value) {
    case unstarted:
        return QCoreApplication::translate("ReadingStatus", "未开始");
    case reading:
        return QCoreApplication::translate("ReadingStatus", "在读");
    case finished:
        return QCoreApplication::translate("ReadingStatus", "读完");
    }
    return {};
}

} // namespace quillmere
