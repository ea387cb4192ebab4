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
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtQuickTest>

#include <memory>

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
        m_env.appState().reload();
        return LibraryController::bookMap(book);
    }
    // A generated book of `count` pages of one size in points, three lines of text each.
    Q_INVOKABLE QVariantMap generatedBook(int count, double width, double height)
    {
        const QString path = m_files.filePath(
            QStringLiteral("generated-%1-%2x%3.pdf").arg(count).arg(width).arg(height));
        if (!generatedpdf::write(path, generatedpdf::textPages(count, QSizeF(width, height))))
            return {};
        const Book book = m_env.appState().library().importBook(path, true, std::nullopt);
        m_env.appState().reload();
        return LibraryController::bookMap(book);
    }
    // `count` pages: the first 64 A4, the rest landscape, letter and A5 in turn, so every
    // page past the 64th differs from it.
    Q_INVOKABLE QVariantMap mixedSizesBook(int count)
    {
        QList<generatedpdf::Page> pages = generatedpdf::textPages(count, QSizeF(595, 842));
        const QSizeF later[] = { { 842, 595 }, { 612, 792 }, { 420, 595 } };
        for (int i = 64; i < count; ++i) {
            pages[i].size = later[i % 3];
            pages[i].top = std::min(72.0, pages[i].size.height() / 4);
        }
        const QString path = m_files.filePath(QStringLiteral("mixed-%1.pdf").arg(count));
        if (!generatedpdf::write(path, pages))
            return {};
        const Book book = m_env.appState().library().importBook(path, true, std::nullopt);
        m_env.appState().reload();
        return LibraryController::bookMap(book);
    }
    // The shelf's book with this page saved as its place.
    Q_INVOKABLE QVariantMap bookSavedAt(const QString &bookId, int page, int count)
    {
        m_env.appState().library().updateProgress(
            *parseUuidText(bookId), double(page + 1) / count, page, count, std::nullopt);
        m_env.appState().reload();
        return storedBook(bookId);
    }
    Q_INVOKABLE QString lastNoteId(const QString &bookId) const
    {
        const auto book = m_env.appState().library().book(*parseUuidText(bookId));
        return book && !book->notes.isEmpty() ? uuidText(book->notes.constLast().id()) : QString();
    }
    // Keeps every thread of the shared pool busy, so what a reader starts in the background
    // waits until the release.
    Q_INVOKABLE bool holdBackgroundWork()
    {
        QThreadPool *pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        auto gate = std::make_shared<QSemaphore>();
        auto started = std::make_shared<QSemaphore>();
        for (int i = 0; i < threads; ++i) {
            pool->start([gate, started] {
                started->release();
                gate->acquire();
            });
        }
        m_release = [gate, threads] { gate->release(threads); };
        return started->tryAcquire(threads, 10000);
    }
    // Waits for what runs in the shared pool to end.
    Q_INVOKABLE bool finishBackgroundWork()
    {
        return QThreadPool::globalInstance()->waitForDone(10000);
    }
    Q_INVOKABLE void releaseBackgroundWork()
    {
        if (m_release)
            m_release();
        m_release = nullptr;
    }

    // The book as the shelf holds it now, to open again.
    Q_INVOKABLE QVariantMap storedBook(const QString &bookId) const
    {
        const auto book = m_env.appState().library().book(*parseUuidText(bookId));
        return book ? LibraryController::bookMap(*book) : QVariantMap();
    }
    Q_INVOKABLE QVariantMap stored(const QString &bookId) const
    {
        const auto book = m_env.appState().library().book(*parseUuidText(bookId));
        if (!book)
            return {};
        return { { QStringLiteral("location"), book->location },
            { QStringLiteral("progress"), book->progress },
            { QStringLiteral("opened"), book->lastOpenedAt.has_value() },
            { QStringLiteral("notes"), book->notes.size() } };
    }
    Q_INVOKABLE QVariant setting(const QString &key) const
    {
        const auto text = m_env.defaults().string(key);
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
    std::function<void()> m_release;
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
