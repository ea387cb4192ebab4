/*
 * Runs the QML view tests against a real application state and gives them a helper object named
 * testSupport. When Qt Quick Test has an engine ready, the setup object registers the shared
 * environment with it, points ReaderSettings at the environment's store and publishes the helper.
 * QML then creates books, notes and bookmarks through the helper and reads them back from the same
 * AppState the views use. Book ids cross the border as text, notes and bookmarks as variant maps.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookmarksModel.h"
#include "ReaderSettings.h"
#include "ReadingNotesModel.h"
#include "UserDefaults.h"
#include "UuidText.h"
#include "ViewProbe.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQuickTest>

using namespace quillmere;

// What the view tests need of the application: the stored settings, a library with books,
// notes and bookmarks, and window grabs.
class ReaderTestSupport : public QObject
{
    Q_OBJECT

public:
    // Counts changes for each key from here on, whether they come from a view or from setStored.
    // The environment is held by reference and must outlive this object.
    explicit ReaderTestSupport(AppTestEnvironment &env)
        : m_env(env)
    {
        connect(&env.defaults(), &UserDefaults::valueChanged, this,
            [this](const QString &key) { ++m_writes[key]; });
    }

    Q_INVOKABLE void setStored(const QString &key, const QString &text)
    {
        m_env.defaults().setString(key, text);
    }
    // An invalid QVariant reaches QML as undefined, so a test can tell a key that was never stored
    // from one that holds empty text.
    Q_INVOKABLE QVariant stored(const QString &key) const
    {
        const auto text = m_env.defaults().string(key);
        return text ? QVariant(*text) : QVariant();
    }
    // Gives 0 for a key that has not changed since the last reset, without adding it to the table.
    Q_INVOKABLE int writes(const QString &key) const { return m_writes.value(key); }
    Q_INVOKABLE void resetWrites() { m_writes.clear(); }

    // The title doubles as the file name and the first line. The book is looked up right after
    // importFiles returns, so the import has to be complete by then. An empty string means that
    // the file could not be written or no book has this title.
    Q_INVOKABLE QString makeBook(const QString &title)
    {
        const QString source = m_env.root() + QStringLiteral("/sources/%1.txt").arg(title);
        QDir().mkpath(QFileInfo(source).absolutePath());
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(title.toUtf8() + "\n春眠不觉晓，处处闻啼鸟。\n");
        file.close();
        AppState &state = m_env.appState();
        state.importFiles({ source });
        for (const Book &book : state.books()) {
            if (book.title == title)
                return uuidText(book.id());
        }
        return {};
    }

    // A draft as a reader makes one: excerpt and text range when there is an excerpt.
    Q_INVOKABLE QVariantMap draft(
        double createdAt, const QString &quote, const QString &color, double progress) const
    {
        return note(createdAt, quote, QString(), color, progress, !quote.isEmpty());
    }
    // Builds a note without storing it. An empty quote becomes no quote, and an unknown colour
    // becomes yellow.
    Q_INVOKABLE QVariantMap note(double createdAt, const QString &quote, const QString &text,
        const QString &color, double progress, bool highlighted) const
    {
        // A highlighted note gets a range that starts at 40 and is as long as its quote: five
        // characters give 40 and 5. With an empty quote the length is raised to 1, so the range is
        // never empty.
        const ReadingNote value({ .createdAt = Date(createdAt),
            .quote = quote.isEmpty() ? std::nullopt : std::optional<QString>(quote),
            .note = text,
            .progress = progress,
            .location = 3,
            .textRangeLocation = highlighted ? std::optional<qint64>(40) : std::nullopt,
            .textRangeLength
            = highlighted ? std::optional<qint64>(std::max<qint64>(1, quote.size())) : std::nullopt,
            .color = HighlightColor::fromRawValue(color).value_or(HighlightColor::yellow) });
        return ReadingNotesModel::noteValue(value);
    }
    // A map that does not convert to a note is dropped without a word. The book id must be valid
    // UUID text, as makeBook returns it, because the parsed result is used unchecked.
    Q_INVOKABLE void storeNote(const QString &bookId, const QVariantMap &value)
    {
        if (const auto note = ReadingNotesModel::noteFromValue(value))
            m_env.appState().addNote(*note, *parseUuidText(bookId));
    }
    // Reads the book anew on each call, so a test sees the current notes. An id that matches no
    // book gives an empty list.
    Q_INVOKABLE QVariantList notes(const QString &bookId) const
    {
        QVariantList list;
        if (const auto book = m_env.appState().book(*parseUuidText(bookId))) {
            for (const ReadingNote &note : book->notes)
                list << ReadingNotesModel::noteValue(note);
        }
        return list;
    }
    Q_INVOKABLE void addBookmark(
        const QString &bookId, double createdAt, const QString &title, double progress)
    {
        m_env.appState().addBookmark(Bookmark(QUuid::createUuid(), Date(createdAt), title, progress,
                                         std::nullopt, std::nullopt),
            *parseUuidText(bookId));
    }
    Q_INVOKABLE QVariantList bookmarks(const QString &bookId) const
    {
        QVariantList list;
        if (const auto book = m_env.appState().book(*parseUuidText(bookId))) {
            for (const Bookmark &bookmark : book->bookmarks)
                list << BookmarksModel::bookmarkValue(bookmark);
        }
        return list;
    }
    Q_INVOKABLE QString screenshot(QQuickItem *item, const QString &name) const
    {
        return ViewProbe::saveNow(item ? item->window() : nullptr, name);
    }

private:
    AppTestEnvironment &m_env;
    QHash<QString, int> m_writes;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    // Qt Quick Test finds this slot by its name and calls it once for each QML test file, before
    // that file is loaded. The store must be set here, ahead of the first view that creates a
    // ReaderSettings.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        auto &env = AppTestEnvironment::instance();
        env.registerWith(*engine);
        ReaderSettings::useSharedStore(&env.defaults());
        // One helper serves all engines. Write counts therefore carry over from one test file to
        // the next until resetWrites is called.
        if (!m_support)
            m_support = new ReaderTestSupport(env);
        engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), m_support);
    }

private:
    ReaderTestSupport *m_support = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_readerviews, Setup)

#include "tst_readerviews.moc"
