/*
 * Sends each new value through setProgress() and marks a drag with m_editing, so a repeated begin
 * or end reports nothing.
 */
#include "ProgressScrubberState.h"

namespace quillmere {

void ProgressScrubberState::setProgress(double value)
{
    if (value == m_progress)
        return;
    m_progress = value;
    emit progressChanged();
    emit change(value);
}

void ProgressScrubberState::beginEditing()
{
    if (m_editing)
        return;
    m_editing = true;
    emit editingChanged(true);
}

void ProgressScrubberState::userMoved(double value)
{
    beginEditing();
    setProgress(value);
}

void ProgressScrubberState::endEditing(double finalValue)
{
    if (!m_editing)
        return;
    // Comes before the flag is cleared, so listeners to change still see a drag in progress.
    setProgress(finalValue);
    m_editing = false;
    emit editingChanged(false);
}

} // namespace quillmere
