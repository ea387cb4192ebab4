#pragma once

#include <functional>
#include <optional>

namespace quillmere {

// A reader's position and its last save, with the rules that keep continuous reading from
// rewriting the library index on every frame. A save attempt counts whether or not the write
// succeeded, so a failing store is not tried again on every move.
class ProgressRecorder
{
public:
    // Seconds on a clock that never goes back; only differences are used.
    using Clock = std::function<double()>;

    struct Rules
    {
        // While reading, a save needs a move of more than this since the last save...
        double readingDistance = 0;
        // ...and more than this many seconds since the last attempt.
        double readingInterval = 0;
        // Leaving the reader or the application saves any move of more than this.
        double leavingDistance = 0;
        // Positions are fractions of the book, kept to 0...1; otherwise they are page numbers,
        // taken as they come.
        bool fractions = true;
    };

    // Fractions of the scrollable text (the text and EPUB readers).
    static constexpr Rules fractionRules{ 0.002, 1.2, 0.0005, true };

    explicit ProgressRecorder(Clock clock = {});

    void setClock(Clock clock);
    void setRules(Rules rules) { m_rules = rules; }
    const Rules &rules() const { return m_rules; }

    double current() const { return m_current; }
    double lastSaved() const { return m_lastSaved; }
    // Absent until the first save attempt, so that one is never held back by the interval.
    std::optional<double> lastSavedAt() const { return m_lastSavedAt; }
    bool isConfigured() const { return m_configured; }

    // Takes the book's saved position once; later calls change nothing.
    void configure(double savedProgress);
    // Starts over at `current` with `lastSaved` as what is stored and no attempt made yet.
    void restart(double current, double lastSaved);
    // A fraction is clamped: not finite gives 0, the rest is kept to 0...1.
    void setCurrent(double position);

    bool shouldSaveWhileReading() const;
    bool shouldSaveOnLeaving() const;
    // Call after every save attempt, successful or not.
    void recordSaveAttempt();

private:
    double kept(double position) const;

    Clock m_clock;
    Rules m_rules = fractionRules;
    double m_current = 0;
    double m_lastSaved = 0;
    std::optional<double> m_lastSavedAt;
    bool m_configured = false;
};

} // namespace quillmere
