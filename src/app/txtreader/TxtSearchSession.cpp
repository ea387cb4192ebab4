#include "TxtSearchSession.h"

#include "TextSearch.h"

#include <QCoreApplication>
#include <QVariantMap>

namespace quillmere {

TxtSearchSession::TxtSearchSession(QObject *parent)
    : QObject(parent)
{
}

void TxtSearchSession::setText(const QString &text)
{
    // Same data: a republished copy of the same book text needs no new search.
    if (text.isSharedWith(m_text) || text == m_text)
        return;
    m_text = text;
    search();
}

void TxtSearchSession::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    search();
}

void TxtSearchSession::search()
{
    m_trimmedQuery = m_query.trimmed();
    m_results = m_trimmedQuery.isEmpty()
        ? QList<TextSearchResult>()
        : TextSearch::find(m_trimmedQuery, m_text, maxResults, contextLength);
    emit resultsChanged();
}

TxtSearchSession::State TxtSearchSession::state() const
{
    if (m_trimmedQuery.isEmpty())
        return Hint;
    return m_results.isEmpty() ? NotFound : Results;
}

QVariantList TxtSearchSession::resultList() const
{
    QVariantList list;
    list.reserve(m_results.size());
    for (const TextSearchResult &r : m_results) {
        list << QVariantMap{ { QStringLiteral("id"), qlonglong(r.id) },
            { QStringLiteral("location"), qlonglong(r.range.location) },
            { QStringLiteral("length"), qlonglong(r.range.length) },
            { QStringLiteral("snippet"), r.snippet } };
    }
    return list;
}

const TextSearchResult *TxtSearchSession::result(qsizetype id) const
{
    for (const TextSearchResult &r : m_results) {
        if (r.id == id)
            return &r;
    }
    return nullptr;
}

QString TxtSearchSession::headerText() const
{
    if (m_results.isEmpty())
        return QString();
    return QCoreApplication::translate("TxtReader", "%1 个结果（最多显示 200 个）")
        .arg(m_results.size());
}

QString TxtSearchSession::notFoundText() const
{
    if (state() != NotFound)
        return QString();
    return QCoreApplication::translate("TxtReader", "没有找到「%1」相关的文字。")
        .arg(m_trimmedQuery);
}

QString TxtSearchSession::hintText()
{
    return QCoreApplication::translate("TxtReader", "输入关键词搜索全书内容。");
}

QString TxtSearchSession::prompt()
{
    return QCoreApplication::translate("TxtReader", "搜索本书内容");
}

QString TxtSearchSession::title()
{
    return QCoreApplication::translate("TxtReader", "搜索");
}

} // namespace quillmere
