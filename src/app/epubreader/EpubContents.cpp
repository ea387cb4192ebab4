/*
 * Hands flattenContents the rules for turning a tree of links into rows, and supplies a sheet with
 * two empty texts.
 */
#include "EpubContents.h"

namespace quillmere {

FlatContents<Link> flattenEpubContents(const QList<Link> &links)
{
    return flattenContents(links,
        ContentsTreeRules{ .dotBeforeTopLevel = true,
            .trimTitles = false,
            .untitledNumber = ContentsTreeRules::UntitledNumber::AmongSiblings });
}

ContentsModel::Sheet epubContentsSheet()
{
    return { QString(), QString(), 0 };
}

} // namespace quillmere
