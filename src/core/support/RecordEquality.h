#pragma once

#include "Date.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillmere {

// Text equality by canonical equivalence, with a hash that agrees with it.
bool textEquals(const QString &a, const QString &b);
size_t textHash(const QString &text, size_t seed = 0);

bool textEquals(const std::optional<QString> &a, const std::optional<QString> &b);

// Numbers compare as numbers (NaN never equal); the hash folds -0 into 0.
size_t doubleHash(double value, size_t seed = 0);

// Feeds one field of a record into a running hash, agreeing with the records' equality.
inline size_t hashField(size_t seed, const QString &v)
{
    return textHash(v, seed);
}
inline size_t hashField(size_t seed, double v)
{
    return doubleHash(v, seed);
}
inline size_t hashField(size_t seed, Date v)
{
    return quillmere::qHash(v, seed);
}
template <typename T> size_t hashField(size_t seed, const T &v)
{
    return QtPrivate::QHashCombine()(seed, v);
}
template <typename T> size_t hashField(size_t seed, const std::optional<T> &v)
{
    seed = QtPrivate::QHashCombine()(seed, v.has_value());
    return v ? hashField(seed, *v) : seed;
}
template <typename T> size_t hashField(size_t seed, const QList<T> &list)
{
    seed = QtPrivate::QHashCombine()(seed, list.size());
    for (const T &v : list)
        seed = hashField(seed, v);
    return seed;
}

} // namespace quillmere
