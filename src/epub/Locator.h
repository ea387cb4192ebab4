#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillmere {

// A place in a publication, stored as compact JSON (keys sorted, absent fields left out) in the
// library: the reading position, bookmarks, notes and their selections.
struct Locator
{
    QString href; // container-relative, percent-encoded, no fragment
    QString type; // media type of that resource
    std::optional<QString> title;

    QStringList fragments;
    std::optional<double> progression; // within the resource, 0...1
    std::optional<double> totalProgression; // within the publication, 0...1
    std::optional<qint64> position; // 1-based weight unit
    // Location keys we do not know, kept as they were read.
    QJsonObject otherLocations;

    std::optional<QString> textBefore;
    std::optional<QString> textHighlight;
    std::optional<QString> textAfter;

    // Nothing when a number is not finite: such a locator could never be read back.
    std::optional<QString> toJson() const;
    // Nothing unless the text is an object with a usable "href" and a "type" that names a media
    // type; wrong types of the optional fields drop those fields.
    static std::optional<Locator> fromJson(const QString &json);

    friend bool operator==(const Locator &, const Locator &) = default;
};

} // namespace quillmere
