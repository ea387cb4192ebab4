#pragma once

#include "Date.h"
#include "HighlightColor.h"
#include "PDFHighlightLine.h"

#include "JsonValue.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillmere {

// A note, a highlighted passage, or both, tied to a position in the book.
class ReadingNote
{
public:
    // What a note is made from, named: `ReadingNote({.quote = q, .progress = p})`. A note
    // left without an id or a time gets a fresh id and the present moment.
    struct Fields
    {
        QUuid id = QUuid::createUuid();
        Date createdAt = Date::now();
        std::optional<QString> quote;
        QString note;
        double progress = 0;
        std::optional<qint64> location;
        std::optional<QString> epubLocator;
        std::optional<qint64> textRangeLocation;
        std::optional<qint64> textRangeLength;
        std::optional<QList<PDFHighlightLine>> pdfHighlights;
        std::optional<QString> epubSelectionLocator;
        HighlightColor color = HighlightColor::yellow;
    };

    // The one place that normalises: trims the quote, note and selection locator, drops an
    // empty quote, selection locator, incomplete range or empty list, clamps the progress.
    explicit ReadingNote(Fields fields);

    const QUuid &id() const { return m_id; }
    Date createdAt() const { return m_createdAt; }

    std::optional<QString> quote;
    QString note;
    double progress;
    std::optional<qint64> location;
    std::optional<QString> epubLocator;
    std::optional<qint64> textRangeLocation;
    std::optional<qint64> textRangeLength;
    std::optional<QList<PDFHighlightLine>> pdfHighlights;
    std::optional<QString> epubSelectionLocator;
    HighlightColor color;

    double normalizedProgress() const;
    bool isEmpty() const;
    bool hasHighlight() const;

    QJsonObject toJson() const;
    // The same object as compact JSON text; throws JsonError for a non-finite number.
    QByteArray encoded() const;
    static ReadingNote fromJson(const JsonValue &value);
    static ReadingNote fromJson(const QJsonValue &value);

    friend bool operator==(const ReadingNote &a, const ReadingNote &b);

private:
    struct Unchecked
    {
    };
    ReadingNote(Unchecked, const QUuid &id, Date createdAt);

    QUuid m_id;
    Date m_createdAt;
};

size_t qHash(const ReadingNote &note, size_t seed = 0);

} // namespace quillmere
