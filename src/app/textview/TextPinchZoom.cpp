/*
 * Turns pinch scales into rounded, bounded font sizes: began fixes the start size, and changed
 * measures each scale against it.
 */
#include "TextPinchZoom.h"

#include <algorithm>
#include <cmath>

namespace quillmere {

void TextPinchZoom::began()
{
    m_startFontSize = m_currentFontSize;
    m_lastFontSize = m_currentFontSize;
}

std::optional<double> TextPinchZoom::changed(double scale)
{
    const double size = sizeFor(scale, m_startFontSize);
    if (std::isnan(size) || size == m_lastFontSize)
        return std::nullopt;
    m_lastFontSize = size;
    return size;
}

double TextPinchZoom::sizeFor(double scale, double startSize)
{
    const double size = std::round(scale * startSize);
    // With this argument order a NaN passes through both calls, so changed can detect it and
    // report nothing.
    return std::min(std::max(size, kMinimumSize), kMaximumSize);
}

double TextPinchZoom::keptSize(double size)
{
    return std::isnan(size) ? kMinimumSize : std::clamp(size, kMinimumSize, kMaximumSize);
}

} // namespace quillmere
