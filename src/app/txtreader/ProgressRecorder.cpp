/*
 * Decides when a reading position is worth saving by comparing it with the position of the last
 * attempt. configure() sets the baseline, setCurrent() moves away from it, and recordSaveAttempt()
 * draws level again.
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
    // An empty function is replaced, so m_clock can be called without a test.
    m_clock = clock ? std::move(clock) : Clock(steadySeconds);
}

void ProgressRecorder::configure(double savedProgress)
{
    if (m_configured)
        return;
    m_configured = true;
    m_current = ReadingProgress::clamped(savedProgress);
    m_lastSaved = m_current;
}

void ProgressRecorder::setCurrent(double progress)
{
    m_current = ReadingProgress::clamped(progress);
}

bool ProgressRecorder::shouldSaveWhileReading() const
{
    // After a save at 0.500, 0.501 is too close and 0.503 is far enough.
    if (!(std::abs(m_current - m_lastSaved) > readingDistance))
        return false;
    return !m_lastSavedAt || m_clock() - *m_lastSavedAt > readingInterval;
}

bool ProgressRecorder::shouldSaveOnLeaving() const
{
    return std::abs(m_current - m_lastSaved) > leavingDistance;
}

void ProgressRecorder::recordSaveAttempt()
{
    m_lastSaved = m_current;
    m_lastSavedAt = m_clock();
}

} // namespace quillmere
