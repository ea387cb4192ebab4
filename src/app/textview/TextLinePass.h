#pragma once

#include "TextLineStyle.h"
#include "TextLineTable.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace quillmere {

// One background pass that lays out a whole text on a thread pool and builds its line table.
// It carries the generation it was started for; cancelling stops it between paragraphs and it
// then never delivers.
class TextLinePass
{
public:
    using Delivery = std::function<void(quint64 generation, std::shared_ptr<const TextLineTable>)>;
    // A first table for a large text: the lines around an anchor laid out exactly, every other
    // paragraph's lines estimated. anchor is the offset the view should put at its top.
    using PreviewDelivery = std::function<void(
        quint64 generation, std::shared_ptr<const TextLineTable>, qint64 anchor)>;

    // Where the preview's exact lines go: around a known offset, or, without one, around the
    // offset at this fraction of the estimated height.
    struct Preview
    {
        PreviewDelivery deliver;
        std::optional<qint64> anchor;
        double fraction = 0;
        // How the fraction reads, as the view scrolls: of the text's height plus scrollExtra
        // (the insets less the view's height), with the text starting topInset down.
        qreal scrollExtra = 0;
        qreal topInset = 0;
        // Units laid out exactly on either side of the anchor.
        qint64 reach = 24000;
    };

    // deliver runs once, on a worker thread, unless the pass is cancelled first; a preview, when
    // asked for, is delivered before it.
    static std::shared_ptr<TextLinePass> start(QThreadPool &pool, const QString &text,
        const TextLineStyle &style, quint64 generation, Delivery deliver, int segmentLength = 4096,
        std::optional<Preview> preview = std::nullopt);

    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    quint64 generation() const { return m_generation; }

    TextLinePass(const QString &text, const TextLineStyle &style, quint64 generation,
        Delivery deliver, int segmentLength, std::optional<Preview> preview = std::nullopt);

private:
    struct Task;
    void plan(QThreadPool &pool, const std::shared_ptr<TextLinePass> &self);
    void runTask(std::size_t index);
    void finish();
    void deliverPreview();

    const QString m_text;
    const TextLineStyle m_style;
    const quint64 m_generation;
    const Delivery m_deliver;
    const int m_segmentLength;
    const std::optional<Preview> m_preview;
    std::atomic<bool> m_cancelled{ false };
    std::atomic<int> m_remaining{ 0 };
    std::vector<std::pair<qint64, qint64>> m_paragraphs;
    std::vector<std::unique_ptr<Task>> m_tasks;
};

} // namespace quillmere
