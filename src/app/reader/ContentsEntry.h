#pragma once

#include <QList>
#include <QString>

namespace quillmere {

// One row of a contents sheet: a TXT chapter heading, an EPUB contents entry or a PDF outline
// entry. Where the row leads stays with its reader, kept in the same order as the rows.
struct ContentsEntry
{
    // Unique within its list: the place in the tree (".0.1", "0.1") or a heading's text offset.
    QString id;
    QString title; // never blank
    int depth = 0; // 0 at the top, parent's depth + 1 below
    bool selectable = true; // false for an entry that leads nowhere: listed, but it can't be chosen
    QString detail; // shown at the trailing edge ("第 3 页"); empty when none

    friend bool operator==(const ContentsEntry &, const ContentsEntry &) = default;
};

} // namespace quillmere
