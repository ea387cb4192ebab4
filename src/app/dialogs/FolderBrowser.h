#pragma once

#include <QAbstractListModel>
#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The in-window file dialog's folder: its folders and the files the current filter admits,
// the selection (click, Ctrl-click, Shift-click), the places to jump to and, for a save, the
// name typed. Every text it shows is Chinese.
class FolderBrowser : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString folder READ folder NOTIFY folderChanged)
    Q_PROPERTY(QString folderName READ folderName NOTIFY folderChanged)
    Q_PROPERTY(bool canGoUp READ canGoUp NOTIFY folderChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool multiple READ multiple WRITE setMultiple NOTIFY modeChanged)
    Q_PROPERTY(bool saveMode READ saveMode WRITE setSaveMode NOTIFY modeChanged)
    Q_PROPERTY(QVariantList filters READ filters WRITE setFilters NOTIFY filtersChanged)
    Q_PROPERTY(QStringList filterLabels READ filterLabels NOTIFY filtersChanged)
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY filtersChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(int selectionCount READ selectionCount NOTIFY selectionChanged)
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY selectionChanged)
    Q_PROPERTY(int currentRow READ currentRow NOTIFY selectionChanged)
    Q_PROPERTY(QVariantList places READ places NOTIFY placesChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, PathRole, IsFolderRole, SelectedRole };
    Q_ENUM(Role)

    explicit FolderBrowser(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QString &folder() const { return m_folder; }
    QString folderName() const;
    bool canGoUp() const;
    const QString &errorText() const { return m_errorText; }
    bool multiple() const { return m_multiple; }
    void setMultiple(bool multiple);
    bool saveMode() const { return m_saveMode; }
    void setSaveMode(bool save);
    const QVariantList &filters() const { return m_filters; }
    void setFilters(const QVariantList &filters);
    QStringList filterLabels() const;
    int filterIndex() const { return m_filterIndex; }
    void setFilterIndex(int index);
    const QString &fileName() const { return m_fileName; }
    void setFileName(const QString &name);
    int selectionCount() const { return int(m_selected.size()); }
    bool canAccept() const;
    int currentRow() const { return m_current; }
    // {label, path} of home, desktop, documents and downloads, where they exist, and the root;
    // read again each time the dialog opens a folder, as folders come and go.
    const QVariantList &places() const { return m_places; }
    static QVariantList currentPlaces();

    // Lists a folder; false, with `errorText` set and the old listing kept, when it cannot be read.
    Q_INVOKABLE bool setFolder(const QString &path);
    // A file: URL; an empty one opens the home folder. The dialog opens with it.
    Q_INVOKABLE bool openFolder(const QUrl &folder);
    Q_INVOKABLE bool goUp();
    // A click on a row: alone, with Ctrl (toggle) or with Shift (range from the last click).
    Q_INVOKABLE void clickRow(int row, int modifiers);
    // A double click or Enter: folders open; files are accepted (`true`).
    Q_INVOKABLE bool activateRow(int row);
    Q_INVOKABLE void moveCurrent(int delta, int modifiers);
    Q_INVOKABLE void selectAll();
    // The chosen files in listing order; for a save, the one target in this folder.
    Q_INVOKABLE QStringList chosenPaths() const;
    Q_INVOKABLE QList<QUrl> chosenUrls() const;

signals:
    void folderChanged();
    void errorTextChanged();
    void modeChanged();
    void filtersChanged();
    void fileNameChanged();
    void selectionChanged();
    void placesChanged();

private:
    struct Entry
    {
        QString name;
        QString path;
        bool isFolder = false;
    };
    bool admits(const QString &fileName) const;
    void relist();
    void setErrorText(const QString &text);
    void setSelection(const QSet<int> &rows, int current);

    QString m_folder;
    QVariantList m_places;
    QList<Entry> m_entries;
    QSet<int> m_selected;
    int m_anchor = -1;
    int m_current = -1;
    QString m_errorText;
    bool m_multiple = false;
    bool m_saveMode = false;
    QVariantList m_filters;
    int m_filterIndex = 0;
    QString m_fileName;
};

} // namespace quillmere
