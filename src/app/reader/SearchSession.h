#pragma once

#include "SearchBackend.h"
#include "SearchResultsModel.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quillmere {

// The search sheet's state, whatever the format: the query as typed and the hits of its trimmed
// form. A search starts when the typing pauses (or at once, as the backend says) and runs off
// the GUI thread; a newer query, closing the sheet or a new text cancels it, and only the latest
// search ever writes the list.
class SearchSession : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by the reader's controller")
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY stateChanged)
    Q_PROPERTY(quillmere::SearchResultsModel *results READ results CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY resultsChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY resultsChanged)
    Q_PROPERTY(QString notFoundText READ notFoundText NOTIFY stateChanged)
    Q_PROPERTY(QString notice READ notice NOTIFY stateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY stateChanged)
    Q_PROPERTY(QString hintText READ hintText CONSTANT)
    Q_PROPERTY(QString prompt READ prompt CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool styledSnippets READ styledSnippets CONSTANT)
    Q_PROPERTY(bool semiboldLabels READ semiboldLabels CONSTANT)

public:
    // What the list shows, decided in this order.
    enum State { Prompt, Searching, Results, NotFound };
    Q_ENUM(State)

    explicit SearchSession(std::unique_ptr<SearchBackend> backend, QObject *parent = nullptr);
    ~SearchSession() override;

    SearchBackend &backend() const { return *m_backend; }
    // A pause of its own instead of the backend's (tests).
    void setDelay(int milliseconds) { m_delay = milliseconds; }
    // How many searches reached the book (a paused query that was replaced never does).
    int searchesStarted() const { return m_started; }

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    // Stops the running search and forgets everything (the sheet closed).
    Q_INVOKABLE void reset();

    State state() const;
    // A search for the current query is waiting or running.
    bool isSearching() const { return m_searching; }
    SearchResultsModel *results() const { return m_results; }
    int count() const { return m_results->count(); }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }

    // Empty without hits.
    QString headerText() const;
    // Empty but when nothing was found.
    QString notFoundText() const;
    // The one line the list shows instead of the hits; empty when the hits show.
    QString notice() const;
    const QString &hintText() const { return m_texts.hint; }
    const QString &prompt() const { return m_texts.prompt; }
    const QString &title() const { return m_texts.title; }
    bool styledSnippets() const { return m_backend->styledSnippets(); }
    bool semiboldLabels() const { return m_backend->semiboldLabels(); }

signals:
    void queryChanged();
    void resultsChanged();
    void stateChanged();

private:
    friend class SearchBackend;
    friend class SearchRun;

    void search();
    void start();
    void cancelRunning();
    void clearHits();
    void take(
        const SearchRun &run, const SearchRun::Keep &page, bool last, std::optional<QString> error);

    std::unique_ptr<SearchBackend> m_backend;
    const SearchTexts m_texts;
    SearchResultsModel *m_results;
    QString m_query;
    // The trimmed query the listed hits belong to.
    QString m_listedQuery;
    bool m_searching = false;
    // The list still holds an older search's hits (backends that keep them while searching).
    bool m_listIsOlder = false;
    std::optional<QString> m_errorMessage;
    std::optional<int> m_delay;
    QTimer m_pause;
    quint64 m_generation = 0;
    int m_started = 0;
    std::shared_ptr<SearchRun> m_run;
};

} // namespace quillmere
