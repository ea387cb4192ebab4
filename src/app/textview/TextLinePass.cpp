#include "TextLinePass.h"

#include "TextLineLayouter.h"

#include <QRunnable>
#include <QThreadPool>

#include <algorithm>

namespace quillmere {

struct TextLinePass::Task
{
    std::size_t firstParagraph = 0;
    std::size_t endParagraph = 0;
    std::vector<TextLineTable::Line> lines;
};

TextLinePass::TextLinePass(const QString &text, const TextLineStyle &style, quint64 generation,
    Delivery deliver, int segmentLength)
    : m_text(text)
    , m_style(style)
    , m_generation(generation)
    , m_deliver(std::move(deliver))
    , m_segmentLength(segmentLength)
{
}

std::shared_ptr<TextLinePass> TextLinePass::start(QThreadPool &pool, const QString &text,
    const TextLineStyle &style, quint64 generation, Delivery deliver, int segmentLength)
{
    auto pass = std::make_shared<TextLinePass>(
        text, style, generation, std::move(deliver), segmentLength);
    pool.start([pass, &pool] { pass->plan(pool, pass); });
    return pass;
}

void TextLinePass::plan(QThreadPool &pool, const std::shared_ptr<TextLinePass> &self)
{
    if (isCancelled())
        return;
    m_paragraphs = TextLineLayouter::paragraphs(m_text);
    // Many more tasks than threads, so one slow paragraph does not leave the others idle.
    const qint64 threads = std::max(1, pool.maxThreadCount());
    const qint64 taskUnits = std::max<qint64>(16 * 1024, m_text.size() / (threads * 16));
    std::size_t first = 0;
    qint64 units = 0;
    for (std::size_t i = 0; i < m_paragraphs.size(); ++i) {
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
            if (!layouter.layoutParagraph(m_text, start, end, task.lines, &m_cancelled))
                break;
        }
    }
    if (m_remaining.fetch_sub(1) == 1)
        finish();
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
