#pragma once

#include "PdfSearchHit.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>

namespace quillmere {

// The search sheet's state: the query as typed, and the hits of the last finished search. A
// search starts after a pause in typing and runs off the GUI thread over a document of its own,
// so a long document never freezes the window; a newer query cancels it, and only the search of
// the current query ever writes the results.
class PdfSearchSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by PdfReaderController")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(State state READ state NOTIFY resultsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY resultsChanged)
    Q_PROPERTY(QVariantList results READ resultList NOTIFY resultsChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY resultsChanged)
    Q_PROPERTY(QString notFoundText READ notFoundText NOTIFY resultsChanged)

public:
    // What the list shows, decided in this order.
    enum State { Prompt, Searching, Results, NotFound };
    Q_ENUM(State)

    static constexpr int defaultDelayMs = 250;

    explicit PdfSearchSession(QObject *parent = nullptr);
    ~PdfSearchSession() override;

    // The file searched; empty while no document is open (then nothing is searched).
    void setFilePath(const QString &path) { m_filePath = path; }
    void setDelay(int milliseconds) { m_timer.setInterval(milliseconds); }
    // Counts the searches actually started (tests).
    int searchesStarted() const { return m_started; }

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    QString trimmedQuery() const { return m_query.trimmed(); }
    State state() const;
    bool isSearching() const { return m_isSearching; }
    const QList<PdfSearchHit> &hits() const { return m_hits; }
    const PdfSearchHit *hit(int index) const;
    int count() const { return int(m_hits.size()); }
    QVariantList resultList() const;
    QString headerText() const;
    QString notFoundText() const;
    // The sheet closed: nothing runs on, the next showing starts empty.
    void reset();

signals:
    void queryChanged();
    void resultsChanged();

private:
    void start();
    void apply(quint64 generation, QList<PdfSearchHit> hits);
    void cancelRunning();

    QString m_filePath;
    QString m_query;
    QList<PdfSearchHit> m_hits;
    bool m_isSearching = false;
    quint64 m_generation = 0;
    int m_started = 0;
    QTimer m_timer;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};

} // namespace quillmere
