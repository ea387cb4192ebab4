#pragma once

#include "Locator.h"
#include "PublicationSearch.h"
#include "SearchBackend.h"

#include <QList>
#include <QString>

namespace quillmere {

// The search of an EPUB's full text: after a pause of typing, on a worker with its own handle
// on the file, resource by resource until 200 hits are held.
class EpubSearchBackend : public HitListBackend<Locator>
{
public:
    static constexpr int pauseMilliseconds = 300;
    static constexpr int snippetContext = 36;

    // The book file searched (opened again on the worker), the section titles of its
    // resources and whether it has text to search at all.
    void setSource(const QString &filePath, const QList<PublicationSearch::Sections> &sections,
        bool searchable = true);

    SearchTexts texts() const override;
    std::optional<int> typingPause() const override { return pauseMilliseconds; }
    bool isSearchable() const override { return m_searchable; }
    bool styledSnippets() const override { return true; }
    bool semiboldLabels() const override { return true; }
    bool start(const std::shared_ptr<SearchRun> &run) override;

    // "…last 36 characters<b>match</b>first 36…", escaped; the title or "匹配" without context.
    static QString snippet(const Locator &locator);

protected:
    SearchResultRow rowOf(const Locator &hit, qsizetype row) const override;

private:
    QString m_filePath;
    QList<PublicationSearch::Sections> m_sections;
    bool m_searchable = true;
};

} // namespace quillmere
