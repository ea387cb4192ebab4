/*
 * Decides when a reading position is worth writing, but writes nothing itself. The owner feeds in
 * positions, asks one of the two checks, and reports each save, which moves the point that both
 * checks measure from.
 */
#include "ProgressRecorder.h"

#include "ReadingProgress.h"

#include <chrono>
#include <cmath>

namespace quillmere {

static double steadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ProgressRecorder::ProgressRecorder(Clock clock)
{
    setClock(std::move(clock));
}

void ProgressRecorder::setClock(Clock clock)
{
    // Calling an empty std::function throws, so a missing clock is replaced here.
    m_clock = clock ? std::move(clock) : Clock(steadySeconds);
}

double ProgressRecorder::kept(double position) const
{
    return m_rules.fractions ? ReadingProgress::clamped(position) : position;
}

void ProgressRecorder::configure(double savedProgress)
{
    if (m_configured)
        return;
    m_configured = true;
    // kept() follows the rules in force now, so setRules() has to come first.
    m_current = kept(savedProgress);
    m_lastSaved = m_current;
}

void ProgressRecorder::restart(double current, double lastSaved)
{
    m_configured = true;
    m_current = kept(current);
    m_lastSaved = lastSaved;
    m_lastSavedAt.reset();
}

void ProgressRecorder::setCurrent(double position)
{
    m_current = kept(position);
}

bool ProgressRecorder::shouldSaveWhileReading() const
{
    // With fractionRules, 0.500 to 0.501 is too short here but enough on leaving. The negated
    // comparison also turns down a NaN distance.
    if (!(std::abs(m_current - m_lastSaved) > m_rules.readingDistance))
        return false;
    return !m_lastSavedAt || m_clock() - *m_lastSavedAt > m_rules.readingInterval;
}

bool ProgressRecorder::shouldSaveOnLeaving() const
{
    return std::abs(m_current - m_lastSaved) > m_rules.leavingDistance;
}

void ProgressRecorder::recordSaveAttempt()
{
    m_lastSaved = m_current;
    m_lastSavedAt = m_clock();
}

} // namespace quillmere
