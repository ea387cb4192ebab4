#pragma once

#include "TextChapter.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The chapter sheet's list: the detected headings in text order, with the sheet's texts.
class TxtChapterListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by TxtReaderController")
    Q_PROPERTY(int count READ count NOTIFY chaptersChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY chaptersChanged)
    Q_PROPERTY(QString headerText READ headerText NOTIFY chaptersChanged)
    Q_PROPERTY(QString emptyText READ emptyText CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)

public:
    enum Role { TitleRole = Qt::UserRole + 1, LocationRole };
    Q_ENUM(Role)

    explicit TxtChapterListModel(QObject *parent = nullptr);

    void setChapters(QList<TextChapter> chapters);
    const QList<TextChapter> &chapters() const { return m_chapters; }

    int count() const { return int(m_chapters.size()); }
    bool isEmpty() const { return m_chapters.isEmpty(); }
    // "%1 个章节" with the count; empty when there are no chapters (no section is shown then).
    QString headerText() const;
    static QString emptyText();
    static QString title();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void chaptersChanged();

private:
    QList<TextChapter> m_chapters;
};

} // namespace quillmere
