#pragma once

#include <optional>

namespace quillmere {

// Turns a pinch (a scale relative to its start) into whole font sizes, each reported once.
class TextPinchZoom
{
public:
    static constexpr double kMinimumSize = 14;
    static constexpr double kMaximumSize = 32;

    void setCurrentFontSize(double size) { m_currentFontSize = size; }
    double currentFontSize() const { return m_currentFontSize; }
    bool isActive() const { return m_startFontSize != 0; }
    double startFontSize() const { return m_startFontSize; }

    void began();
    // The new size to ask for, or nothing when the rounded size has not changed.
    std::optional<double> changed(double scale);
    void ended() { m_startFontSize = 0; }

    // The size a scale gives from a start size: rounded half away from zero, then clamped.
    static double sizeFor(double scale, double startSize);
    // A size asked for directly (a pinch's step, Ctrl+wheel) as stored: within the bounds, the
    // smallest for a size that is not a number.
    static double keptSize(double size);

private:
    double m_currentFontSize = 20;
    double m_startFontSize = 0;
    double m_lastFontSize = 0;
};

} // namespace quillmere
