/*
 * Lays out a text on a thread pool and joins the results into one line table. plan finds the
 * paragraphs, delivers the estimated preview if one was asked for, then groups neighbouring
 * paragraphs into tasks; each runTask fills its own line list, and whichever ends last runs
 * finish. The paragraph and task lists are filled before the first task is queued and keep their
 * shape from then on, so tasks read them without a lock. The cancel flag is never cleared here, so
 * once set it ends the remaining work early.
 */
#include "TextLinePass.h"

#include "TextLineLayouter.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace quillmere {

// A run of neighbouring paragraphs [firstParagraph, endParagraph) and the lines they gave. Only
// the worker running the task writes lines, until finish reads them.
struct TextLinePass::Task
{
    std::size_t firstParagraph = 0;
    std::size_t endParagraph = 0;
    std::vector<TextLineTable::Line> lines;
};

TextLinePass::TextLinePass(const QString &text, const TextLineStyle &style, quint64 generation,
    Delivery deliver, int segmentLength, std::optional<Preview> preview)
    : m_text(text)
    , m_style(style)
    , m_generation(generation)
    , m_deliver(std::move(deliver))
    , m_segmentLength(segmentLength)
    , m_preview(std::move(preview))
{
}

std::shared_ptr<TextLinePass> TextLinePass::start(QThreadPool &pool, const QString &text,
    const TextLineStyle &style, quint64 generation, Delivery deliver, int segmentLength,
    std::optional<Preview> preview)
{
    auto pass = std::make_shared<TextLinePass>(
        text, style, generation, std::move(deliver), segmentLength, std::move(preview));
    // The lambda's shared pointer keeps the pass alive while it is queued or running, even if the
    // caller drops its own. The pool is captured by reference and must still exist when plan runs.
    pool.start([pass, &pool] { pass->plan(pool, pass); });
    return pass;
}

void TextLinePass::plan(QThreadPool &pool, const std::shared_ptr<TextLinePass> &self)
{
    if (isCancelled())
        return;
    m_paragraphs = TextLineLayouter::paragraphs(m_text);
    // Runs here, before a task is queued, so the full table cannot overtake the preview.
    if (m_preview)
        deliverPreview();
    if (isCancelled())
        return;
    // Many more tasks than threads, so one slow paragraph does not leave the others idle.
    const qint64 threads = std::max(1, pool.maxThreadCount());
    // The floor of 16384 units keeps small texts from being split into tiny tasks. With 8 threads,
    // 8,000,000 units give 8,000,000 / 128 = 62,500 units a task.
    const qint64 taskUnits = std::max<qint64>(qint64(16) * 1024, m_text.size() / (threads * 16));
    std::size_t first = 0;
    qint64 units = 0;
    for (std::size_t i = 0; i < m_paragraphs.size(); ++i) {
        // The extra unit stands for the separator and gives empty paragraphs a weight, so a long
        // run of them is still split into tasks.
        units += m_paragraphs[i].second - m_paragraphs[i].first + 1;
        if (units >= taskUnits || i + 1 == m_paragraphs.size()) {
            auto task = std::make_unique<Task>();
            task->firstParagraph = first;
            task->endParagraph = i + 1;
            m_tasks.push_back(std::move(task));
            first = i + 1;
            units = 0;
        }
    }
    // The full count must be stored before the first task is queued: a fast task could otherwise
    // bring the counter to its end while others are still waiting.
    m_remaining.store(int(m_tasks.size()));
    for (std::size_t i = 0; i < m_tasks.size(); ++i)
        pool.start([self, i] { self->runTask(i); });
}

void TextLinePass::runTask(std::size_t index)
{
    Task &task = *m_tasks[index];
    if (!isCancelled()) {
        // Each task makes its own font: a QFont's engine is not shared across threads.
        const TextLineLayouter layouter(m_style, m_segmentLength);
        for (std::size_t p = task.firstParagraph; p < task.endParagraph; ++p) {
            const auto [start, end] = m_paragraphs[p];
            // A cancelled layout leaves task.lines incomplete. That does no harm, because the flag
            // stays set and finish returns before reading them.
            if (!layouter.layoutParagraph(m_text, start, end, task.lines, &m_cancelled))
                break;
        }
    }
    // fetch_sub returns the value before the subtraction, so exactly one task sees 1, after the
    // others have stored their lines. Cancelled tasks count down as well.
    if (m_remaining.fetch_sub(1) == 1)
        finish();
}

void TextLinePass::deliverPreview()
{
    const TextLineLayouter layouter(m_style, m_segmentLength);
    const std::size_t count = m_paragraphs.size();
    const auto paragraphAt = [&](qint64 offset) {
        // Finds the first paragraph starting after the offset and steps back one, so an offset on
        // a separator belongs to the paragraph before it.
        auto it = std::upper_bound(m_paragraphs.begin(), m_paragraphs.end(), offset,
            [](qint64 o, const std::pair<qint64, qint64> &p) { return o < p.first; });
        return it == m_paragraphs.begin() ? std::size_t(0)
                                          : std::size_t(it - m_paragraphs.begin() - 1);
    };

    // The estimate: units per line and the line height, fitted to a sample of real paragraphs so
    // that the sample's estimated lines add up to its real ones. Around a known anchor the
    // sample is taken there; for a fraction, from spots spread over the whole text, since every
    // paragraph before the place counts.
    std::vector<std::pair<qint64, qint64>> sample; // paragraph length, real lines
    qreal sampleHeight = 0;
    qint64 sampleLines = 0;
    {
        std::vector<TextLineTable::Line> lines;
        // Lays out whole paragraphs from `from` until about `units` units are taken, and returns
        // the index after the last one, where the next sample may begin.
        const auto take = [&](std::size_t from, std::size_t until, qint64 units) {
            std::size_t p = from;
            for (qint64 taken = 0; p < until && taken < units; ++p) {
                if (isCancelled())
                    return p;
                lines.clear();
                const auto [start, end] = m_paragraphs[p];
                layouter.layoutParagraph(m_text, start, end, lines);
                sample.emplace_back(end - start, qint64(lines.size()));
                for (const auto &line : lines)
                    sampleHeight += line.height;
                sampleLines += qint64(lines.size());
                taken += end - start + 1;
            }
            return p;
        };
        if (m_preview->anchor) {
            take(paragraphAt(*m_preview->anchor), count, 8000);
        } else {
            constexpr std::size_t spots = 16;
            std::size_t next = 0;
            // Starting no earlier than next keeps a paragraph from being sampled twice. With 1600
            // paragraphs the spots begin at 0, 100, 200 and so on, unless the previous sample ran
            // past that point.
            for (std::size_t spot = 0; spot < spots; ++spot)
                next = take(std::max(next, spot * count / spots), count, 2000);
        }
    }
    const qreal lineHeight
        = sampleLines > 0 ? sampleHeight / qreal(sampleLines) : qreal(m_style.fontPixelSize);
    const auto linesFor = [](qint64 length, double unitsPerLine) {
        // Rounds up, and gives an empty paragraph its one line: 90 units at 40 a line are 3 lines.
        return std::max<qint64>(1, qint64(std::ceil(double(length) / unitsPerLine)));
    };
    double unitsPerLine = 40;
    if (sampleLines > 0) {
        // Fewer units a line only adds lines: halve the interval to the fit.
        double low = 1;
        // At one unit more than the longest sampled paragraph, each one is estimated as a single
        // line, the fewest possible.
        double high = 1;
        for (const auto &[length, lines] : sample)
            high = std::max(high, double(length) + 1);
        // high moves only to widths whose estimate does not exceed the real line count, so it is
        // the end to keep. One paragraph of 100 units in 3 lines settles at about 33.3 units a
        // line.
        for (int i = 0; i < 48; ++i) {
            const double mid = (low + high) / 2;
            qint64 estimated = 0;
            for (const auto &[length, lines] : sample)
                estimated += linesFor(length, mid);
            (estimated > sampleLines ? low : high) = mid;
        }
        unitsPerLine = high;
    }
    const auto estimatedLines = [&](std::size_t p) {
        return linesFor(m_paragraphs[p].second - m_paragraphs[p].first, unitsPerLine);
    };
    const auto estimatedStart = [&](std::size_t p, qint64 line) {
        return std::min(m_paragraphs[p].second,
            m_paragraphs[p].first + qint64(std::floor(double(line) * unitsPerLine)));
    };

    qint64 anchor = 0;
    if (m_preview->anchor) {
        anchor = std::clamp<qint64>(*m_preview->anchor, 0, m_text.size());
    } else {
        // The paragraph at the fraction of the estimated height.
        const qreal advance = lineHeight + m_style.lineSpacing;
        qreal total = 0;
        for (std::size_t p = 0; p < count; ++p)
            total += estimatedLines(p) * advance + m_style.paragraphSpacing;
        // Turns the scroll fraction into a height within the text. At fraction 0.5 with a total of
        // 10000, scrollExtra -800 and topInset 20, it is 0.5 * 9200 - 20 = 4580.
        const qreal wanted = std::clamp(std::clamp(m_preview->fraction, 0.0, 1.0)
                    * std::max<qreal>(0, total + m_preview->scrollExtra)
                - m_preview->topInset,
            0.0, total);
        qreal y = 0;
        std::size_t p = 0;
        // Stops at the last paragraph at the latest, so p stays a valid index even when wanted
        // equals the total.
        for (; p + 1 < count; ++p) {
            const qreal height = estimatedLines(p) * advance + m_style.paragraphSpacing;
            if (y + height > wanted)
                break;
            y += height;
        }
        const qint64 lines = estimatedLines(p);
        // The wanted height may fall in the spacing below the paragraph, past its last line; the
        // clamp then keeps that last line.
        const qint64 line = std::clamp<qint64>(qint64((wanted - y) / advance), 0, lines - 1);
        anchor = estimatedStart(p, line);
    }

    const std::size_t anchorParagraph = paragraphAt(anchor);
    std::size_t first = anchorParagraph;
    // Widens the exact range by whole paragraphs, so it covers at least reach units on each side
    // unless the text ends sooner. The anchor's own paragraph is always in it.
    while (first > 0
        && m_paragraphs[anchorParagraph].first - m_paragraphs[first].first < m_preview->reach)
        --first;
    std::size_t last = anchorParagraph;
    while (last + 1 < count
        && m_paragraphs[last].second - m_paragraphs[anchorParagraph].first < m_preview->reach)
        ++last;

    TextLineTable::Builder builder(m_style.lineSpacing, m_style.paragraphSpacing);
    std::vector<TextLineTable::Line> exact;
    for (std::size_t p = 0; p < count; ++p) {
        if (isCancelled())
            return;
        const auto [start, end] = m_paragraphs[p];
        if (p >= first && p <= last) {
            exact.clear();
            layouter.layoutParagraph(m_text, start, end, exact);
            for (const auto &line : exact)
                builder.append(line);
            continue;
        }
        const qint64 lines = estimatedLines(p);
        // A paragraph of 90 units at 40 a line gets starts 0, 40 and 80 from its beginning. Only
        // the last of them ends the paragraph.
        for (qint64 l = 0; l < lines; ++l)
            builder.append({ estimatedStart(p, l), lineHeight, l + 1 == lines });
    }
    auto table = std::make_shared<const TextLineTable>(builder.finish());
    if (!isCancelled())
        m_preview->deliver(m_generation, std::move(table), anchor);
}

void TextLinePass::finish()
{
    if (isCancelled())
        return;
    std::size_t count = 0;
    for (const auto &task : m_tasks)
        count += task->lines.size();
    TextLineTable::Builder builder(m_style.lineSpacing, m_style.paragraphSpacing);
    builder.reserve(count);
    // Tasks were created in text order, so walking them in turn restores the line order whichever
    // finished first. Each list is released once copied, which limits the memory held twice.
    for (auto &task : m_tasks) {
        for (const auto &line : task->lines)
            builder.append(line);
        task->lines = {};
    }
    auto table = std::make_shared<const TextLineTable>(builder.finish());
    if (!isCancelled())
        m_deliver(m_generation, std::move(table));
}

} // namespace quillmere
