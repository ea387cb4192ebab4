#pragma once

#include "BookEntriesModel.h"
#include "Bookmark.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmere {

// The bookmarks sheet: one book's bookmarks, newest first. Bookmarks go to the views in their
// stored JSON form as a map.
class BookmarksModel : public quillmere::BookEntriesModel
{
    Q_OBJECT
    QML_ELEMENT

public:
    enum Role {
        BookmarkIdRole = Qt::UserRole + 1,
        TitleRole,
        DateTextRole,
        PercentTextRole,
    };

    explicit BookmarksModel(QObject *parent = nullptr);

    // Newest first; bookmarks made at the same moment keep their stored order.
    static QList<Bookmark> displayOrder(QList<Bookmark> bookmarks);
    static QVariantMap bookmarkValue(const Bookmark &bookmark);
    static std::optional<Bookmark> bookmarkFromValue(const QVariantMap &value);

    const QList<Bookmark> &bookmarks() const { return m_bookmarks; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    Q_INVOKABLE QVariantMap bookmarkAt(int row) const;
    // At once, without asking.
    Q_INVOKABLE void remove(const QString &bookmarkId);

protected:
    void load(const std::optional<Book> &book) override;

private:
    QList<Bookmark> m_bookmarks;
};

} // namespace quillmere
