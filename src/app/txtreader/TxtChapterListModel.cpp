/*
 * Presents the chapters as a flat, read-only list model together with its texts. The list changes
 * only as a whole, in setChapters(), which resets the model and then notifies the properties.
 */
#include "TxtChapterListModel.h"

#include <QCoreApplication>

namespace quillmere {

TxtChapterListModel::TxtChapterListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void TxtChapterListModel::setChapters(QList<TextChapter> chapters)
{
    // A reset makes views rebuild their rows, so an equal list is dropped first.
    if (chapters == m_chapters)
        return;
    beginResetModel();
    m_chapters = std::move(chapters);
    endResetModel();
    // The reset reaches views only; bindings on count, isEmpty and headerText need this signal.
    emit chaptersChanged();
}

QString TxtChapterListModel::headerText() const
{
    if (m_chapters.isEmpty())
        return QString();
    return QCoreApplication::translate("TxtReader", "%1 个章节").arg(m_chapters.size());
}

QString TxtChapterListModel::emptyText()
{
    return QCoreApplication::translate("TxtReader",
        "没有识别到章节标题。\n目前能识别「第一章」「序章」「Chapter 1」「一、」这类短标题行。");
}

QString TxtChapterListModel::title()
{
    return QCoreApplication::translate("TxtReader", "目录");
}

int TxtChapterListModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row of this list, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant TxtChapterListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= count())
        return {};
    const TextChapter &chapter = m_chapters.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return chapter.title;
    case LocationRole:
        return qlonglong(chapter.location);
    default:
        return {};
    }
}

QHash<int, QByteArray> TxtChapterListModel::roleNames() const
{
    // These names replace the base class's, so delegates use "title"; DisplayRole is still
    // answered by data().
    return { { TitleRole, "title" }, { LocationRole, "location" } };
}

} // namespace quillmere
