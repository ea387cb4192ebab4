/*
 * Runs the QML view tests with a C++ helper they reach as the context property testSupport. When
 * Qt Quick Test announces an engine, Setup registers the test environment with it, points the
 * reader settings at that environment's defaults and publishes the helper. The helper's book
 * methods import into the environment's library and return plain maps for a reader to open; its
 * other methods read back what the library and defaults hold afterwards.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "GeneratedPdf.h"
#include "LibraryController.h"
#include "ReaderSettings.h"
#include "ReadingNotesModel.h"
#include "UserDefaults.h"
#include "UuidText.h"
#include "ViewProbe.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQuickTest>

using namespace quillmere;

// What the reader's view tests need of the application: books on the shelf as the shelf hands
// them to a reader, what the library and the settings hold, and window grabs.
class PdfViewTestSupport : public QObject
{
    Q_OBJECT

public:
    explicit PdfViewTestSupport(AppTestEnvironment &env)
        : m_env(env)
    {
    }

    // The bundled sample, as the shelf hands it to a reader.
    Q_INVOKABLE QVariantMap sampleBook()
    {
        AppState &state = m_env.appState();
        state.importBundledSamples();
        // Format and title must both match, so a book with this title in another format is passed
        // over. With no match, QML gets an empty map.
        for (const Book &book : state.books()) {
            if (book.format == BookFormat::pdf && book.title == QStringLiteral("岳阳楼记"))
                return LibraryController::bookMap(book);
        }
        return {};
    }
    Q_INVOKABLE QVariantMap fixtureBook(const QString &name)
    {
        const Book book = m_env.appState().library().importBook(
            QStringLiteral(QUILLMERE_PDF_FIXTURES "/") + name, true, std::nullopt);
        // The import went directly to the library, so AppState is reloaded afterwards to take in
        // the new book.
        m_env.appState().reload();
        return LibraryController::bookMap(book);
    }
    // A generated book of `count` pages of one size in points, three lines of text each.
    Q_INVOKABLE QVariantMap generatedBook(int count, double width, double height)
    {
        // The arguments make the name: 3 pages of 612 by 792 give generated-3-612x792.pdf. Equal
        // arguments therefore write to the same path again.
        const QString path = m_files.filePath(
            QStringLiteral("generated-%1-%2x%3.pdf").arg(count).arg(width).arg(height));
        if (!generatedpdf::write(path, generatedpdf::textPages(count, QSizeF(width, height))))
            return {};
        const Book book = m_env.appState().library().importBook(path, true, std::nullopt);
        m_env.appState().reload();
        return LibraryController::bookMap(book);
    }
    // The book as the shelf holds it now, to open again.
    Q_INVOKABLE QVariantMap storedBook(const QString &bookId) const
    {
        // bookId must be valid UUID text, since the parsed value is dereferenced at once.
        const auto book = m_env.appState().library().book(*parseUuidText(bookId));
        return book ? LibraryController::bookMap(*book) : QVariantMap();
    }
    Q_INVOKABLE QVariantMap stored(const QString &bookId) const
    {
        const auto book = m_env.appState().library().book(*parseUuidText(bookId));
        if (!book)
            return {};
        // "opened" tells only whether an opening time exists, and "notes" is a count. An unknown
        // book gives an empty map instead.
        return { { QStringLiteral("location"), book->location },
            { QStringLiteral("progress"), book->progress },
            { QStringLiteral("opened"), book->lastOpenedAt.has_value() },
            { QStringLiteral("notes"), book->notes.size() } };
    }
    Q_INVOKABLE QVariant setting(const QString &key) const
    {
        const auto text = m_env.defaults().string(key);
        // An absent key becomes an invalid QVariant, which a test can tell from a stored empty
        // string.
        return text ? QVariant(*text) : QVariant();
    }
    Q_INVOKABLE void setSetting(const QString &key, const QString &text)
    {
        m_env.defaults().setString(key, text);
    }
    Q_INVOKABLE QString screenshot(QQuickItem *item, const QString &name) const
    {
        return ViewProbe::saveNow(item ? item->window() : nullptr, name);
    }

private:
    AppTestEnvironment &m_env;
    QTemporaryDir m_files;
};

class Setup : public QObject
{
    Q_OBJECT

public slots:
    // Qt Quick Test finds this slot by its name and signature, so both must stay as they are.
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        auto &env = AppTestEnvironment::instance();
        env.registerWith(*engine);
        // These are the same defaults that setting() and setSetting() use, so tests and reader
        // share one store.
        ReaderSettings::useSharedStore(&env.defaults());
        if (!m_support)
            m_support = new PdfViewTestSupport(env);
        engine->rootContext()->setContextProperty(QStringLiteral("testSupport"), m_support);
    }

private:
    // Created on the first call and reused for later engines; a context property does not take
    // ownership of it.
    PdfViewTestSupport *m_support = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(tst_pdfreaderview, Setup)

#include "tst_pdfreaderview.moc"
