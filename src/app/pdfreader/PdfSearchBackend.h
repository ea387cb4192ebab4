#pragma once

#include "PdfSearchHit.h"
#include "SearchBackend.h"

#include <QString>

namespace quillmere {

// The search of a PDF's text: after a pause in typing, on a worker over a document of its own,
// so a long document never freezes the window.
class PdfSearchBackend : public HitListBackend<PdfSearchHit>
{
public:
    static constexpr int defaultDelayMs = 250;

    // The file searched; empty while no document is open (then nothing is searched).
    void setFilePath(const QString &path) { m_filePath = path; }

    SearchTexts texts() const override;
    std::optional<int> typingPause() const override { return defaultDelayMs; }
    bool start(const std::shared_ptr<SearchRun> &run) override;

protected:
    SearchResultRow rowOf(const PdfSearchHit &hit, qsizetype row) const override;

private:
    QString m_filePath;
};

} // namespace quillmere
