#pragma once

#include <QString>
#include <QtGlobal>

namespace quillmere {

// A fraction as the whole percentage shown to the reader: clamped to 0...1 (not finite gives
// 0), times 100, halves rounded away from zero.
qint64 wholePercent(double fraction);

// "37%": the scrubber's label and the bookmark titles' number.
QString wholePercentText(double fraction);

} // namespace quillmere
