#pragma once

#include "TextSearchResult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

namespace quillmere {

// The search sheet's state: the query as typed and the hits of its trimmed form in the book
// text, found again whenever the query or the text changes. The search runs on a worker; a
// newer query or text cancels the running one, and only the latest search's hits are shown.
class TxtSearchSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by TxtReaderController")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(State state READ state NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList results READ resultList NOTIFY resultsChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY resultsChanged)
    Q_PROPERTY(QString notFoundText READ notFoundText NOTIFY resultsChanged)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)
    Q_PROPERTY(QString prompt READ prompt CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY resultsChanged)

public:
    // What the list shows: the hint, the hits, or the not-found line.
    enum State { Hint, Results, NotFound };
    Q_ENUM(State)

    static constexpr qsizetype maxResults = 200;
    static constexpr qsizetype contextLength = 24;

    explicit TxtSearchSession(QObject *parent = nullptr);
    ~TxtSearchSession() override;

    void setText(const QString &text);

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);

    // A search for the current query and text is still running; the hits shown are older.
    bool isSearching() const { return m_isSearching; }
    State state() const;
    const QList<TextSearchResult> &results() const { return m_results; }
    // Each hit as {id, location, length, snippet}.
    QVariantList resultList() const;
    int count() const { return int(m_results.size()); }
    // A hit by its id; nullptr for any other number.
    const TextSearchResult *result(qsizetype id) const;

    QString headerText() const;
    // "没有找到「…」相关的文字。" with the trimmed query.
    QString notFoundText() const;
    static QString hintText();
    static QString prompt();
    static QString title();

signals:
    void queryChanged();
    void resultsChanged();

private:
    void search();
    void cancelRunning();
    void apply(quint64 generation, QString query, QList<TextSearchResult> results);

    QString m_text;
    QString m_query;
    // The query the shown hits belong to.
    QString m_trimmedQuery;
    QList<TextSearchResult> m_results;
    bool m_isSearching = false;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace quillmere
