#pragma once

#include "Date.h"

#include "JsonValue.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillmere {

// A saved position of one book with its label.
class Bookmark
{
public:
    // Clamps the progress; stores everything else unchanged.
    Bookmark(const QUuid &id, Date createdAt, QString title, double progress,
        std::optional<qint64> location, std::optional<QString> epubLocator);

    const QUuid &id() const { return m_id; }
    Date createdAt() const { return m_createdAt; }

    QString title;
    double progress;
    std::optional<qint64> location;
    std::optional<QString> epubLocator;

    double normalizedProgress() const;

    QJsonObject toJson() const;
    // The same object as compact JSON text; throws JsonError for a non-finite number.
    QByteArray encoded() const;
    static Bookmark fromJson(const JsonValue &value);
    static Bookmark fromJson(const QJsonValue &value);

    friend bool operator==(const Bookmark &a, const Bookmark &b);

private:
    struct Unchecked
    {
    };
    Bookmark(Unchecked, const QUuid &id, Date createdAt);

    QUuid m_id;
    Date m_createdAt;
};

size_t qHash(const Bookmark &bookmark, size_t seed = 0);

} // namespace quillmere
