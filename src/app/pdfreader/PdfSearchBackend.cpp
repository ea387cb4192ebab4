/*
 * Supplies a generic search sheet with its PDF-specific parts: the wording, the search itself and
 * the look of a result row. start() hands the file path and the shared run to a pool thread, which
 * scans the document and finishes the run with its hits. rowOf() later turns a hit into what the
 * list displays.
 */
#include "PdfSearchBackend.h"

#include "PdfTextSearch.h"

#include <QCoreApplication>
#include <QThreadPool>

namespace quillmere {

SearchTexts PdfSearchBackend::texts() const
{
    return {
        .title = QCoreApplication::translate("PdfReader", "搜索"),
        .prompt = QCoreApplication::translate("PdfReader", "搜索 PDF 内容"),
        .hint = QCoreApplication::translate("PdfReader", "输入关键词搜索 PDF 全文。"),
        .searching = QCoreApplication::translate("PdfReader", "正在搜索…"),
        .unavailable = {},
        .header = QCoreApplication::translate("PdfReader", "%1 个结果（最多显示 200 个）"),
        .notFound = QCoreApplication::translate("PdfReader", "没有找到「%1」相关的文字。"),
    };
}

bool PdfSearchBackend::start(const std::shared_ptr<SearchRun> &run)
{
    // False tells the caller that no search was started, because there is no file.
    if (m_filePath.isEmpty())
        return false;
    QThreadPool::globalInstance()->start([backend = this, run, path = m_filePath] {
        PdfTextSearch::Outcome outcome = PdfTextSearch::findInFile(
            path, run->query(), PdfTextSearch::maximumHits, [&run] { return run->isCancelled(); });
        // A cancelled scan leaves its run unfinished, so partial hits are not delivered.
        if (!outcome.cancelled)
            run->finish(keeping(backend, std::move(outcome.hits)));
    });
    return true;
}

// A hit covering 10 to 14 gets location 10 and length 4; page 0 is labelled as page 1.
SearchResultRow PdfSearchBackend::rowOf(const PdfSearchHit &hit, qsizetype row) const
{
    return { .id = row,
        .location = hit.from,
        .length = hit.to - hit.from,
        .snippet = hit.text,
        .label = QCoreApplication::translate("PdfReader", "第 %1 页").arg(hit.page + 1) };
}

} // namespace quillmere
