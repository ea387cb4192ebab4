/*
 * Compares and hashes text by its normalized form and numbers by value.
 */
#include "RecordEquality.h"

#include <QHashFunctions>

namespace quillmere {

bool textEquals(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_D) == b.normalized(QString::NormalizationForm_D);
}

// Form C here and form D in textEquals() agree: strings equal in one are equal in the other.
size_t textHash(const QString &text, size_t seed)
{
    return ::qHash(text.normalized(QString::NormalizationForm_C), seed);
}

bool textEquals(const std::optional<QString> &a, const std::optional<QString> &b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Two absent values are equal.
    return !a || textEquals(*a, *b);
}

size_t doubleHash(double value, size_t seed)
{
    return ::qHash(value == 0 ? 0.0 : value, seed);
}

} // namespace quillmere
