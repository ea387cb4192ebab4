/*
 * Blocks its caller in a local event loop until finish() or a timer ends it.
 */
#include "KeychainWait.h"

#include <QTimer>

namespace quillmere {

void KeychainWait::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_loop.quit();
}

bool KeychainWait::exec(std::chrono::milliseconds timeout)
{
    // Quitting a loop that is not running has no effect, so without this check an early finish()
    // would wait out the whole timeout.
    if (m_finished)
        return true;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &m_loop, &QEventLoop::quit);
    timer.start(timeout);
    m_loop.exec(QEventLoop::ExcludeUserInputEvents);
    return m_finished;
}

} // namespace quillmere
