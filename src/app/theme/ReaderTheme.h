#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

// The colour themes of the text and EPUB readers, stored by raw value. They look the same in
// light and dark appearance.
class ReaderTheme
{
public:
    enum Value : quint8 { paper, sepia, green, night };

    constexpr ReaderTheme(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // Exact, case-sensitive; no trimming.
    static std::optional<ReaderTheme> fromRawValue(const QString &rawValue);
    // What every reader shows for a stored value: the named theme, else paper.
    static ReaderTheme fromStoredValue(const QString &storedValue);
    // In the order of the theme picker.
    static QList<ReaderTheme> allCases() { return { paper, sepia, green, night }; }

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString title() const;
    QColor backgroundColor() const;
    QColor textColor() const;

private:
    Value m_value;
};

} // namespace quillmere
