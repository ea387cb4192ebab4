/*
 * Lists one folder as a flat model, folders first and then the files the current filter admits,
 * and tracks the selection as a set of row numbers. A new folder or filter goes through relist,
 * which rebuilds the rows and clears the selection, since old row numbers no longer fit. Clicks,
 * keys and select-all change it through setSelection. What can be accepted comes from the typed
 * name in save mode and from the selected rows otherwise. The constructor fills only the places;
 * rows appear once setFolder or openFolder succeeds.
 */
#include "FolderBrowser.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>

#include <algorithm>

namespace quillmere {

namespace {

QString dialogText(const char *text)
{
    return QCoreApplication::translate("FolderBrowser", text);
}

QVariantMap place(const QString &label, const QString &path)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("path"), path } };
}

} // namespace

FolderBrowser::FolderBrowser(QObject *parent)
    : QAbstractListModel(parent)
    , m_places(currentPlaces())
{
}

int FolderBrowser::rowCount(const QModelIndex &parent) const
{
    // A flat list: rows exist only under the invalid root index, and an entry has no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant FolderBrowser::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Entry &entry = m_entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return entry.name;
    case PathRole:
        return entry.path;
    case IsFolderRole:
        return entry.isFolder;
    case SelectedRole:
        return m_selected.contains(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> FolderBrowser::roleNames() const
{
    return { { NameRole, "name" }, { PathRole, "path" }, { IsFolderRole, "isFolder" },
        { SelectedRole, "selected" } };
}

QString FolderBrowser::folderName() const
{
    if (m_folder == QDir::homePath())
        return dialogText("主文件夹");
    // The root has no file name, so its path is shown: "/srv/books" gives "books", "/" stays "/".
    const QString name = QFileInfo(m_folder).fileName();
    return name.isEmpty() ? m_folder : name;
}

bool FolderBrowser::canGoUp() const
{
    return !m_folder.isEmpty() && !QDir(m_folder).isRoot();
}

void FolderBrowser::setMultiple(bool multiple)
{
    if (m_multiple == multiple)
        return;
    m_multiple = multiple;
    emit modeChanged();
}

void FolderBrowser::setSaveMode(bool save)
{
    if (m_saveMode == save)
        return;
    m_saveMode = save;
    emit modeChanged();
    // canAccept judges by name in one mode and by selection in the other, so switching can change
    // its answer.
    emit selectionChanged();
}

void FolderBrowser::setFilters(const QVariantList &filters)
{
    if (m_filters == filters)
        return;
    m_filters = filters;
    // The old index could lie beyond the end of the new list.
    m_filterIndex = 0;
    emit filtersChanged();
    relist();
}

QStringList FolderBrowser::filterLabels() const
{
    QStringList labels;
    for (const QVariant &f : m_filters)
        labels << f.toMap().value(QStringLiteral("label")).toString();
    return labels;
}

void FolderBrowser::setFilterIndex(int index)
{
    if (index < 0 || index >= m_filters.size() || index == m_filterIndex)
        return;
    m_filterIndex = index;
    emit filtersChanged();
    relist();
}

void FolderBrowser::setFileName(const QString &name)
{
    if (m_fileName == name)
        return;
    m_fileName = name;
    emit fileNameChanged();
    // In save mode the name decides canAccept, so its listeners are told as well.
    emit selectionChanged();
}

bool FolderBrowser::canAccept() const
{
    if (m_saveMode) {
        // The name must be a single path component: " a.epub " passes once trimmed, "x/a.epub"
        // does not, and "." and ".." name folders.
        const QString name = m_fileName.trimmed();
        return !name.isEmpty() && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
            && name != QLatin1String("..");
    }
    return !m_selected.isEmpty();
}

QVariantList FolderBrowser::currentPlaces()
{
    QVariantList result{ place(dialogText("主文件夹"), QDir::homePath()) };
    const std::pair<QStandardPaths::StandardLocation, const char *> named[] = {
        { QStandardPaths::DesktopLocation, "桌面" },
        { QStandardPaths::DocumentsLocation, "文档" },
        { QStandardPaths::DownloadLocation, "下载" },
    };
    for (const auto &[location, label] : named) {
        const QString path = QStandardPaths::writableLocation(location);
        // Skips a standard folder that does not exist, or that is the home folder itself and would
        // be listed twice.
        if (!path.isEmpty() && path != QDir::homePath() && QFileInfo(path).isDir())
            result << place(dialogText(label), path);
    }
    result << place(dialogText("计算机"), QDir::rootPath());
    return result;
}

bool FolderBrowser::setFolder(const QString &path)
{
    const QFileInfo info(path);
    const QString clean = info.absoluteFilePath();
    // On Unix the execute permission is what allows entering a folder. On failure only the error
    // text changes; the current folder and its rows stay.
    if (path.isEmpty() || !info.isDir() || !info.isReadable() || !info.isExecutable()) {
        setErrorText(dialogText("无法读取文件夹“%1”。").arg(QDir::toNativeSeparators(clean)));
        return false;
    }
    setErrorText({});
    // Normalised, "/a/b/../c" becoming "/a/c", so that folderName can compare it with the home
    // path.
    m_folder = QDir::cleanPath(clean);
    emit folderChanged();
    relist();
    return true;
}

bool FolderBrowser::openFolder(const QUrl &folder)
{
    // The places are computed afresh at each opening, since standard folders may have come or
    // gone.
    if (QVariantList places = currentPlaces(); places != m_places) {
        m_places = std::move(places);
        emit placesChanged();
    }
    if (folder.isEmpty())
        return setFolder(QDir::homePath());
    return setFolder(folder.isLocalFile() ? folder.toLocalFile() : folder.toString());
}

bool FolderBrowser::goUp()
{
    if (!canGoUp())
        return false;
    QDir dir(m_folder);
    dir.cdUp();
    return setFolder(dir.absolutePath());
}

// Ctrl toggles a row and Shift selects from the anchor; both count only when multiple selection is
// on. Shift leaves the anchor where it is: with anchor 2, Shift on row 5 selects 2 to 5, and Shift
// on row 1 then selects 1 to 2. Ctrl with Shift adds the range to the existing selection.
void FolderBrowser::clickRow(int row, int modifiers)
{
    if (row < 0 || row >= m_entries.size())
        return;
    const bool ctrl = m_multiple && (modifiers & Qt::ControlModifier);
    const bool shift = m_multiple && (modifiers & Qt::ShiftModifier) && m_anchor >= 0;
    QSet<int> rows = ctrl ? m_selected : QSet<int>();
    if (shift) {
        for (int r = std::min(m_anchor, row); r <= std::max(m_anchor, row); ++r)
            rows.insert(r);
    } else if (ctrl && rows.contains(row)) {
        rows.remove(row);
    } else {
        rows.insert(row);
    }
    if (!shift)
        m_anchor = row;
    setSelection(rows, row);
    // Clicking a file offers its name for saving; clicking a folder leaves the typed name alone.
    if (m_saveMode && !m_entries.at(row).isFolder)
        setFileName(m_entries.at(row).name);
}

// Returns true when the dialog can be accepted as it stands. A folder is opened instead and gives
// false.
bool FolderBrowser::activateRow(int row)
{
    if (row < 0 || row >= m_entries.size())
        return false;
    // A copy, because setFolder relists and clears m_entries while the path is still in use.
    const Entry entry = m_entries.at(row);
    if (entry.isFolder) {
        setFolder(entry.path);
        return false;
    }
    if (m_saveMode)
        setFileName(entry.name);
    else if (!m_selected.contains(row))
        setSelection({ row }, row);
    return canAccept();
}

void FolderBrowser::moveCurrent(int delta, int modifiers)
{
    if (m_entries.isEmpty())
        return;
    // With no current row any move lands on row 0; otherwise the target is clamped, so from row 8
    // of 10 a delta of 5 gives row 9.
    const int row = std::clamp(m_current < 0 ? 0 : m_current + delta, 0, int(m_entries.size()) - 1);
    // Only Shift is passed on, so moving with Ctrl held does not toggle rows.
    clickRow(row, modifiers & Qt::ShiftModifier);
}

void FolderBrowser::selectAll()
{
    if (!m_multiple || m_saveMode)
        return;
    QSet<int> rows;
    for (int r = 0; r < m_entries.size(); ++r) {
        if (!m_entries.at(r).isFolder)
            rows.insert(r);
    }
    setSelection(rows, m_current);
}

QStringList FolderBrowser::chosenPaths() const
{
    if (m_saveMode) {
        if (!canAccept())
            return {};
        return { QDir(m_folder).filePath(m_fileName.trimmed()) };
    }
    QStringList paths;
    // Walks the rows rather than the set, whose order is undefined, so paths come out in list
    // order. Selected folders are skipped.
    for (int r = 0; r < m_entries.size(); ++r) {
        if (m_selected.contains(r) && !m_entries.at(r).isFolder)
            paths << m_entries.at(r).path;
    }
    return paths;
}

QList<QUrl> FolderBrowser::chosenUrls() const
{
    QList<QUrl> urls;
    for (const QString &path : chosenPaths())
        urls << QUrl::fromLocalFile(path);
    return urls;
}

bool FolderBrowser::admits(const QString &fileName) const
{
    if (m_filters.isEmpty())
        return true;
    const QStringList suffixes
        = m_filters.value(m_filterIndex).toMap().value(QStringLiteral("suffixes")).toStringList();
    if (suffixes.isEmpty())
        return true;
    // Only the part after the last dot counts: "a.tar.gz" is judged by "gz".
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffixes.contains(suffix, Qt::CaseInsensitive);
}

void FolderBrowser::relist()
{
    if (m_folder.isEmpty())
        return;
    beginResetModel();
    m_entries.clear();
    // Symbolic links are listed as what they point to; broken ones not at all.
    const QFileInfoList infos
        = QDir(m_folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    QList<Entry> folders;
    QList<Entry> files;
    for (const QFileInfo &info : infos) {
        // Folders bypass the filter, so the user can still navigate through them. The isFile test
        // below drops sockets, devices and broken links.
        if (info.isDir())
            folders.append({ info.fileName(), info.absoluteFilePath(), true });
        else if (info.isFile() && admits(info.fileName()))
            files.append({ info.fileName(), info.absoluteFilePath(), false });
    }
    QCollator collator{ QLocale(QLocale::Chinese, QLocale::China) };
    // Digits compare as numbers, so "book2" comes before "book10". Names the collator finds equal
    // keep the order in which QDir gave them.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const auto byName = [&collator](const Entry &a, const Entry &b) {
        return collator.compare(a.name, b.name) < 0;
    };
    std::stable_sort(folders.begin(), folders.end(), byName);
    std::stable_sort(files.begin(), files.end(), byName);
    m_entries = folders + files;
    // Cleared inside the reset, so a view reading the new rows does not see selection marks of the
    // old ones.
    m_selected.clear();
    m_anchor = -1;
    m_current = -1;
    endResetModel();
    emit selectionChanged();
}

void FolderBrowser::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void FolderBrowser::setSelection(const QSet<int> &rows, int current)
{
    const QSet<int> before = m_selected;
    // Assigned before the signals, because data() reads m_selected when a view reacts. Only rows
    // whose state differs are announced: going from {1, 2} to {2, 3} signals rows 1 and 3.
    m_selected = rows;
    m_current = current;
    for (int r = 0; r < m_entries.size(); ++r) {
        if (before.contains(r) != m_selected.contains(r))
            emit dataChanged(index(r), index(r), { SelectedRole });
    }
    emit selectionChanged();
}

} // namespace quillmere
