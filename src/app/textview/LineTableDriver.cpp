#include "LineTableDriver.h"

#include "TextLineLayouter.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <tuple>

namespace quillmere {

LineTableDriver::LineTableDriver(Host &host, qreal topInset)
    : m_host(host)
    , m_topInset(topInset)
{
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 8));
}

LineTableDriver::~LineTableDriver()
{
    if (m_pass)
        m_pass->cancel();
    m_pool.waitForDone();
}

void LineTableDriver::schedule()
{
    // Bursts of changes (a slider, a resize, a pinch) within one turn cost one pass.
    if (m_layoutQueued)
        return;
    m_layoutQueued = true;
    QMetaObject::invokeMethod(this, &LineTableDriver::startPassIfNeeded, Qt::QueuedConnection);
}

void LineTableDriver::startPassIfNeeded()
{
    m_layoutQueued = false;
    const Request wanted = m_host.wantedLayout();
    // Nothing is laid out (and so nothing reported) before the reader hands in a text.
    if (!wanted.ready)
        return;
    const bool sameAsPass = m_pass && passIsWanted();
    const bool sameAsShown = !m_pass && m_shown && m_shown->style() == wanted.style
        && m_shown->horizontalMargin() == wanted.horizontalMargin
        && m_shown->text().isSharedWith(wanted.text);
    if (sameAsPass || sameAsShown)
        return;
    if (m_pass)
        m_pass->cancel();
    ++m_generation;
    m_passStyle = wanted.style;
    m_passMargin = wanted.horizontalMargin;
    m_passText = wanted.text;
    QPointer<LineTableDriver> self(this);
    std::optional<TextLinePass::Preview> preview;
    if (wanted.text.size() >= kPreviewFrom) {
        preview = m_host.previewPlace();
        preview->deliver = [self](quint64 generation,
                               const std::shared_ptr<const TextLineTable> &table, qint64 anchor) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, table, anchor] {
                    if (self)
                        self->landPreview(generation, table, anchor);
                },
                Qt::QueuedConnection);
        };
    }
    m_pass = TextLinePass::start(
        m_pool, wanted.text, wanted.style, m_generation,
        [self](quint64 generation, const std::shared_ptr<const TextLineTable> &table) {
            // Runs on a worker: hand the table to the GUI thread. The driver waits for its pool
            // before it goes, so the application object and the driver are still there.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, generation, table] {
                    if (self)
                        self->landPass(generation, table);
                },
                Qt::QueuedConnection);
        },
        TextLineLayouter::kDefaultSegmentLength, std::move(preview));
    m_host.passStarted();
}

bool LineTableDriver::passIsWanted() const
{
    const Request wanted = m_host.wantedLayout();
    return m_passStyle == wanted.style && m_passMargin == wanted.horizontalMargin
        && m_passText.isSharedWith(wanted.text);
}

bool LineTableDriver::isSuperseded(quint64 generation) const
{
    // A change asked for since the pass began supersedes it at once, though the pass for it
    // starts only on the next turn: this one may have finished in between.
    return generation != m_generation || !m_pass || (m_layoutQueued && !passIsWanted());
}

void LineTableDriver::show(std::shared_ptr<const TextLineTable> table)
{
    m_shown = std::make_unique<LaidOutText>(
        m_passText, m_passStyle, m_passMargin, m_topInset, std::move(table));
}

void LineTableDriver::landPreview(
    quint64 generation, std::shared_ptr<const TextLineTable> table, qint64 anchor)
{
    if (isSuperseded(generation))
        return;
    const bool wasBusy = !m_shown;
    m_provisional = true;
    show(std::move(table));
    m_host.previewLanded(anchor, wasBusy);
}

void LineTableDriver::landPass(quint64 generation, std::shared_ptr<const TextLineTable> table)
{
    if (isSuperseded(generation))
        return; // a newer pass is on its way
    m_pass.reset();
    Landing landing;
    landing.wasBusy = !m_shown;
    if (m_provisional) {
        // The same text stays where it is on screen, unless the host decides otherwise.
        landing.replacesPreview = true;
        if (m_shown)
            std::tie(landing.anchorOffset, landing.anchorDelta)
                = m_shown->anchorAt(m_host.viewTop());
        m_provisional = false;
    }
    show(std::move(table));
    m_passText = QString();
    m_host.tableLanded(landing);
}

} // namespace quillmere
