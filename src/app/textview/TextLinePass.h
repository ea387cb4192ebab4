#pragma once

#include "TextLineStyle.h"
#include "TextLineTable.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class QThreadPool;

namespace quillmere {

// One background pass that lays out a whole text on a thread pool and builds its line table.
// It carries the generation it was started for; cancelling stops it between paragraphs and it
// then never delivers.
class TextLinePass
{
public:
    using Delivery = std::function<void(quint64 generation, std::shared_ptr<const TextLineTable>)>;

    // deliver runs once, on a worker thread, unless the pass is cancelled first.
    static std::shared_ptr<TextLinePass> start(QThreadPool &pool, const QString &text,
        const TextLineStyle &style, quint64 generation, Delivery deliver, int segmentLength = 4096);

    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    quint64 generation() const { return m_generation; }

    TextLinePass(const QString &text, const TextLineStyle &style, quint64 generation,
        Delivery deliver, int segmentLength);

private:
    struct Task;
    void plan(QThreadPool &pool, const std::shared_ptr<TextLinePass> &self);
    void runTask(std::size_t index);
    void finish();

    const QString m_text;
    const TextLineStyle m_style;
    const quint64 m_generation;
    const Delivery m_deliver;
    const int m_segmentLength;
    std::atomic<bool> m_cancelled{ false };
    std::atomic<int> m_remaining{ 0 };
    std::vector<std::pair<qint64, qint64>> m_paragraphs;
    std::vector<std::unique_ptr<Task>> m_tasks;
};

} // namespace quillmere
