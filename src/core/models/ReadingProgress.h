#pragma once

#include <QString>
#include <QtGlobal>

namespace quillmere {

// The progress rules every writer and display applies.
namespace ReadingProgress {

// Not finite gives 0; the rest is limited to 0...1 (negative zero gives 0).
double clamped(double value);

// A fraction as the whole percentage shown (0 to 100): clamped as above, times 100, halves
// rounded away from zero.
int wholePercent(double fraction);
// "37%": the shelf, the scrubbers, the lists, the bookmark titles and the export.
QString percentText(double fraction);

// Page-based progress: (clamped index + 1) / total; 0 when there are no pages.
double progress(qint64 location, qint64 totalLocations);

// A book counts as finished from this clamped progress on.
inline constexpr double finishedThreshold = 0.995;

} // namespace ReadingProgress

} // namespace quillmere
