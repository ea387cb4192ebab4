#pragma once

#include "TextEncoding.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The import options sheet's explicit encoding choices for one pick. A TXT file without an
// entry is detected; choosing automatic detection removes the entry, so no value ever means
// automatic.
class ImportSelections : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList paths READ paths WRITE setPaths NOTIFY pathsChanged)
    Q_PROPERTY(QStringList textPaths READ textPaths NOTIFY pathsChanged)
    Q_PROPERTY(QStringList otherPaths READ otherPaths NOTIFY pathsChanged)
    Q_PROPERTY(QVariantList encodingOptions READ encodingOptions CONSTANT)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionsChanged)

public:
    explicit ImportSelections(QObject *parent = nullptr);

    const QStringList &paths() const { return m_paths; }
    // A new pick starts with every TXT file on automatic detection.
    void setPaths(const QStringList &paths);
    QStringList textPaths() const;
    QStringList otherPaths() const;

    static bool isTextFile(const QString &path);
    // {value, text}: "" with "自动检测" first, then every encoding by its name.
    static QVariantList encodingOptions();

    // The raw value chosen for a TXT file, "" for automatic detection.
    Q_INVOKABLE QString encoding(const QString &path) const;
    // "" (or any unknown value) returns the file to automatic detection.
    Q_INVOKABLE void setEncoding(const QString &path, const QString &rawValue);
    Q_INVOKABLE static QString fileName(const QString &path);

    const QHash<QString, TextEncoding> &selections() const { return m_selections; }
    int selectionCount() const { return int(m_selections.size()); }

signals:
    void pathsChanged();
    void selectionsChanged();

private:
    QStringList m_paths;
    QHash<QString, TextEncoding> m_selections;
};

} // namespace quillmere
