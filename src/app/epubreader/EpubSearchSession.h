#pragma once

#include "Locator.h"
#include "PublicationSearch.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <memory>
#include <optional>

namespace quillmere {

// The search sheet's state: a query searched after a pause of typing, off the GUI thread, with
// results arriving resource by resource until 200 are held. A newer query or closing the sheet
// cancels the running search, whose late results change nothing.
class EpubSearchSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by EpubReaderController")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QVariantList results READ resultList NOTIFY resultsChanged)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(QString header READ header NOTIFY resultsChanged)

public:
    static constexpr int maximumResults = 200;
    static constexpr int pauseMilliseconds = 300;
    static constexpr int snippetContext = 36;

    explicit EpubSearchSession(QObject *parent = nullptr);
    ~EpubSearchSession() override;

    // The book file searched (opened again on the worker), the section titles of its
    // resources and whether it has text to search at all.
    void setSource(const QString &filePath, const QList<PublicationSearch::Sections> &sections,
        bool searchable = true);
    bool isSearchable() const { return m_searchable; }
    // How many searches reached the book (a paused query that was replaced never does).
    int searchesStarted() const { return m_started; }

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // Stops the running search and forgets everything (the sheet closed).
    Q_INVOKABLE void reset();

    const QList<Locator> &results() const { return m_results; }
    QVariantList resultList() const;
    int count() const { return int(m_results.size()); }
    bool isSearching() const { return m_isSearching; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    // The one line the list shows instead of results, empty when results show.
    QString notice() const;
    QString header() const;

    // "…last 36 characters<b>match</b>first 36…", escaped; the title or "匹配" without context.
    static QString snippet(const Locator &locator);

signals:
    void queryChanged();
    void resultsChanged();
    void stateChanged();

private:
    void start();
    void cancelRunning();
    void applyPage(quint64 generation, QList<Locator> page);
    void finish(quint64 generation, std::optional<QString> error);

    QString m_filePath;
    QList<PublicationSearch::Sections> m_sections;
    bool m_searchable = true;
    int m_started = 0;
    QString m_query;
    QList<Locator> m_results;
    bool m_isSearching = false;
    std::optional<QString> m_errorMessage;
    QTimer m_pause;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic_bool> m_cancel;
};

} // namespace quillmere
