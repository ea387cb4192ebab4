#pragma once

#include "AppState.h"
#include "Book.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace quillmere {

// The rows of one book's notes or bookmarks, read again from the published book list whenever
// it is republished, so a sheet always shows the stored state and keeps no copy of its own.
class BookEntriesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(quillmere::AppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY bookIdChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit BookEntriesModel(QObject *parent = nullptr);

    AppState *appState() const { return m_appState; }
    void setAppState(AppState *appState);
    QString bookId() const { return m_bookIdText; }
    void setBookId(const QString &bookId);
    int count() const { return rowCount(); }

    // The live copy of the book; none when it is not (or no longer) in the library.
    std::optional<Book> book() const;
    QUuid bookUuid() const { return m_bookId; }

signals:
    void appStateChanged();
    void bookIdChanged();
    void countChanged();

protected:
    // Takes the book's entries (none when the book is absent) in display order.
    virtual void load(const std::optional<Book> &book) = 0;
    void refresh();

private:
    QPointer<AppState> m_appState;
    QMetaObject::Connection m_publishedConnection;
    QString m_bookIdText;
    QUuid m_bookId;
};

} // namespace quillmere
