#pragma once

#include "JsonValue.h"

#include <QJsonObject>

namespace quillmere {

// One highlighted text line of a PDF page, in that page's coordinate space.
class PDFHighlightLine
{
public:
    PDFHighlightLine(qint64 pageIndex, double x, double y, double width, double height);

    qint64 pageIndex() const { return m_pageIndex; }
    double x() const { return m_x; }
    double y() const { return m_y; }
    double width() const { return m_width; }
    double height() const { return m_height; }

    QJsonObject toJson() const;
    // The same object as compact JSON text; throws JsonError for a non-finite number.
    QByteArray encoded() const;
    static PDFHighlightLine fromJson(const JsonValue &value);
    static PDFHighlightLine fromJson(const QJsonValue &value);

    friend bool operator==(const PDFHighlightLine &a, const PDFHighlightLine &b);

private:
    qint64 m_pageIndex;
    double m_x;
    double m_y;
    double m_width;
    double m_height;
};

size_t qHash(const PDFHighlightLine &line, size_t seed = 0);

} // namespace quillmere
