#pragma once

#include <QString>

namespace quillmere {

// The text as the view lays it out and draws it. A character of a script whose shaping tables
// no installed font has (Syriac to Sinhala, Khmer, N'Ko) becomes U+FFFD: laying one out, Qt
// tries every installed family in turn, warns for each on stderr, per font and per thread, and
// draws a box in the end. Unit for unit, so offsets hold; selection and copy use the book's text.
// Returns text itself, not a copy, when nothing needs replacing, as in nearly every book.
QString shapeableText(QString text);

} // namespace quillmere
