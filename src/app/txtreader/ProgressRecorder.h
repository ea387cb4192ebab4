#pragma once

#include <functional>
#include <optional>

namespace quillmere {

// The text reader's reading position and its last save, with the rules that keep continuous
// scrolling from rewriting the library index on every frame. Positions are fractions of the
// scrollable height; a save attempt counts whether or not the write succeeded.
class ProgressRecorder
{
public:
    // Seconds on a clock that never goes back; only differences are used.
    using Clock = std::function<double()>;

    // While reading, a save needs a move of more than this since the last save...
    static constexpr double readingDistance = 0.002;
    // ...and more than this many seconds since it.
    static constexpr double readingInterval = 1.2;
    // Leaving the reader or the application saves any move of more than this.
    static constexpr double leavingDistance = 0.0005;

    explicit ProgressRecorder(Clock clock = {});

    void setClock(Clock clock);

    double current() const { return m_current; }
    double lastSaved() const { return m_lastSaved; }
    // Absent until the first save attempt, so that one is never held back by the interval.
    std::optional<double> lastSavedAt() const { return m_lastSavedAt; }
    bool isConfigured() const { return m_configured; }

    // Takes the book's saved position once; later calls change nothing.
    void configure(double savedProgress);
    // Clamped: not finite gives 0, the rest is kept to 0...1.
    void setCurrent(double progress);

    bool shouldSaveWhileReading() const;
    bool shouldSaveOnLeaving() const;
    // Call after every save attempt, successful or not.
    void recordSaveAttempt();

private:
    Clock m_clock;
    double m_current = 0;
    double m_lastSaved = 0;
    std::optional<double> m_lastSavedAt;
    bool m_configured = false;
};

} // namespace quillmere
