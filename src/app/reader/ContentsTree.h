#pragma once

#include "ContentsEntry.h"

#include <QList>
#include <QString>

namespace quillmere {

// How a reader's contents tree becomes rows; the readers differ only in these three points.
struct ContentsTreeRules
{
    enum class UntitledNumber {
        AmongSiblings, // the third untitled sibling reads 第 3 节, again from 1 in every child list
        InWholeList, // the entry's 1-based place among all rows, of every level
    };

    // ".0.1" rather than "0.1".
    bool dotBeforeTopLevel = false;
    // A usable title is shown trimmed, or else as written (surrounding white space included).
    bool trimTitles = true;
    UntitledNumber untitledNumber = UntitledNumber::InWholeList;
};

// The rows of a tree in reading order, each entry directly before its descendants, and the node
// of each row at the same place (with its subtree; the readers take their targets from it).
template <typename Node> struct FlatContents
{
    QList<ContentsEntry> entries;
    QList<Node> nodes;
};

// "第 n 节": the title of an entry without a usable one.
QString untitledContentsEntry(qsizetype number);

namespace detail {

template <typename Node>
void appendContents(FlatContents<Node> &flat, const QList<Node> &nodes,
    const ContentsTreeRules &rules, const QString &path, int depth)
{
    for (qsizetype index = 0; index < nodes.size(); ++index) {
        const Node &node = nodes.at(index);
        ContentsEntry entry;
        entry.id = path.isEmpty() && !rules.dotBeforeTopLevel
            ? QString::number(index)
            : path + u'.' + QString::number(index);
        const QString trimmed = node.title.trimmed();
        if (trimmed.isEmpty()) {
            entry.title = untitledContentsEntry(
                rules.untitledNumber == ContentsTreeRules::UntitledNumber::AmongSiblings
                    ? index + 1
                    : flat.entries.size() + 1);
        } else {
            entry.title = rules.trimTitles ? trimmed : node.title;
        }
        entry.depth = depth;
        const QString id = entry.id;
        flat.entries.append(std::move(entry));
        flat.nodes.append(node);
        appendContents(flat, node.children, rules, id, depth + 1);
    }
}

} // namespace detail

// Node needs a `title` and a list of `children` of its own type.
template <typename Node>
FlatContents<Node> flattenContents(const QList<Node> &tree, const ContentsTreeRules &rules)
{
    FlatContents<Node> flat;
    detail::appendContents(flat, tree, rules, QString(), 0);
    return flat;
}

} // namespace quillmere
