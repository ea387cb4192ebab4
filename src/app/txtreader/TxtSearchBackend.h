#pragma once

#include "SearchBackend.h"
#include "TextSearchResult.h"

#include <QString>

namespace quillmere {

// The search of a TXT book's text: each query at once, on a worker, over the whole text; the
// hits of the last query stay listed until the new ones are found.
class TxtSearchBackend : public HitListBackend<TextSearchResult>
{
public:
    static constexpr qsizetype contextLength = 24;

    // A new text is searched again for the current query.
    void setText(const QString &text);
    // A hit by its id; nullptr for any other number.
    const TextSearchResult *result(qsizetype id) const;

    SearchTexts texts() const override;
    std::optional<int> typingPause() const override { return std::nullopt; }
    bool keepsHitsWhileSearching() const override { return true; }
    bool start(const std::shared_ptr<SearchRun> &run) override;

protected:
    SearchResultRow rowOf(const TextSearchResult &hit, qsizetype row) const override;

private:
    QString m_text;
};

} // namespace quillmere
