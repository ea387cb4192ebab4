/*
 * Drives the real QML application with simulated clicks and wheel turns, then checks the outcome
 * both in the items on screen and in the book list held by AppState. Items are looked up by string
 * names, so the names here and in the QML must stay in step. The steps form one chain: the
 * progress measured before closing is the yardstick for the stored value and for the reopened
 * page. Changes that arrive through the event loop are polled for with a time limit.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookTextView.h"
#include "ReaderSettings.h"
#include "UuidText.h"
#include "ViewProbe.h"

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace quillmere;
using ViewProbe::click;
using ViewProbe::item;

// The whole application: the sample imported, opened from the shelf, read to the middle,
// closed and opened again at the same place.
class TxtViewAppTest : public QObject
{
    Q_OBJECT

private slots:
    void reopensWhereTheReaderLeft();

private:
    BookTextView *openFromShelf(QQuickWindow &window, const QString &bookId);
};

// Returns null when the row is missing or not shown, or when the page is not ready within ten
// seconds, so callers must check the result before using it.
BookTextView *TxtViewAppTest::openFromShelf(QQuickWindow &window, const QString &bookId)
{
    QQuickItem *row = item(window, QStringLiteral("bookRow_") + bookId);
    if (!row || !ViewProbe::isShown(row))
        return nullptr;
    click(window, row);
    BookTextView *page = nullptr;
    // The page is looked up afresh on each poll because it may not exist right after the click. A
    // page that is found but still busy does not count, and a timeout discards it.
    const bool shown = QTest::qWaitFor(
        [&] {
            page = qobject_cast<BookTextView *>(item(window, QStringLiteral("bookTextView")));
            return page && !page->isBusy();
        },
        10000);
    return shown ? page : nullptr;
}

void TxtViewAppTest::reopensWhereTheReaderLeft()
{
    // Set before the engine loads, so warnings from these QML files while they are being created
    // fail the test too.
    QTest::failOnWarning(QRegularExpression(
        QStringLiteral("(TXTReaderView|ContentsSheet|SearchSheet|TxtPage|TxtLoadingView|"
                       "TxtFailurePanel|TxtToolButton)\\.qml")));
    // Large type in a small window, so the short sample scrolls.
    ReaderSettings settings;
    settings.setFontSize(30);

    auto &env = AppTestEnvironment::instance();
    env.appState().importBundledSamples();
    const auto &books = env.appState().books();
    const auto sample = std::find_if(books.cbegin(), books.cend(), [](const Book &b) {
        return b.title == QStringLiteral("桃花源记") && b.format == BookFormat::txt;
    });
    QVERIFY(sample != books.cend());
    // The id is copied out because the iterator belongs to a list that later steps may change; the
    // book is found again by this value.
    const QUuid bookID = sample->id();
    const QString bookId = uuidText(bookID);

    QQmlApplicationEngine engine;
    env.registerWith(engine);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/Main.qml")));
    QCOMPARE(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    QVERIFY(window);
    window->resize(640, 480);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTRY_VERIFY_WITH_TIMEOUT(!window->property("showLaunchCover").toBool(), 5000);
    QTest::qWait(400);

    BookTextView *page = openFromShelf(*window, bookId);
    QVERIFY(page);
    // Without more than two screens of text, the wheel loop below could hit the end before it
    // stops near the middle.
    QVERIFY(page->contentHeight() > 2 * page->height());
    QCOMPARE(page->currentProgress(), 0.0);

    // Wheel down to about the middle.
    for (int notch = 0; notch < 200 && page->currentProgress() < 0.45; ++notch) {
        ViewProbe::wheel(*window, page, -1);
        QTest::qWait(30);
    }
    const double middle = page->currentProgress();
    QVERIFY2(middle >= 0.45 && middle <= 0.65, qPrintable(QString::number(middle)));
    ViewProbe::grab(*window, QStringLiteral("txt-app-middle"), ViewProbe::afterTransitions);

    click(*window, QStringLiteral("readerClose"));
    // The old reader has to be gone before the book is opened again, or openFromShelf() could find
    // the previous page and return it.
    QTRY_VERIFY(!item(*window, QStringLiteral("TXTReaderView")));
    // Fetches the list anew on each call. A missing book yields NaN, which makes the comparison
    // below false, so it fails the test instead of passing as zero.
    const auto stored = [&] {
        const auto &list = env.appState().books();
        const auto it = std::find_if(
            list.cbegin(), list.cend(), [&](const Book &b) { return b.id() == bookID; });
        return it == list.cend() ? std::nan("") : it->progress;
    };
    QVERIFY2(std::abs(stored() - middle) <= 0.0005, qPrintable(QString::number(stored())));

    page = openFromShelf(*window, bookId);
    QVERIFY(page);
    // Polled, as the position may settle after the page stops being busy. The tolerance is wider
    // than for the stored value: with 0.50 saved, 0.49 to 0.51 is accepted.
    QTRY_VERIFY(std::abs(page->currentProgress() - middle) <= 0.01);
    ViewProbe::grab(*window, QStringLiteral("txt-app-reopened"), ViewProbe::afterTransitions);

    // A bookmark that cannot be stored is reported above the reader and its sheet.
    click(*window, QStringLiteral("bookmarksButton"));
    QTRY_VERIFY(item(*window, QStringLiteral("addBookmarkButton")));
    QTest::qWait(250);
    const QString index = env.indexFile();
    QVERIFY(QFile::rename(index, index + QStringLiteral(".kept")));
    // A directory under the index file's name makes writing the index fail. The real file is put
    // back right after the click, before any check can end the test early.
    QVERIFY(QDir().mkdir(index));
    click(*window, QStringLiteral("addBookmarkButton"));
    QVERIFY(QDir().rmdir(index));
    QVERIFY(QFile::rename(index + QStringLiteral(".kept"), index));
    QVERIFY(env.appState().hasAlert());
    QObject *alert = window->findChild<QObject *>(QStringLiteral("appAlert"));
    QVERIFY(alert);
    QTRY_VERIFY(alert->property("opened").toBool());
    // Both popups sit in the window's overlay; the alert is stacked above the sheet.
    const auto inOverlay = [](QQuickItem *i) {
        // Climbs to the ancestor that is a direct child of the overlay. A null item stays null and
        // is caught by the check below.
        while (i && i->parentItem() && !i->parentItem()->inherits("QQuickOverlay"))
            i = i->parentItem();
        return i;
    };
    QQuickItem *alertItem = inOverlay(item(*window, QStringLiteral("appAlertMessage")));
    QQuickItem *sheetItem = inOverlay(item(*window, QStringLiteral("addBookmarkButton")));
    QVERIFY(alertItem && sheetItem && alertItem != sheetItem);
    // Sibling items are a precondition for the next line, since z orders only children of the same
    // parent.
    QVERIFY(alertItem->parentItem() == sheetItem->parentItem());
    QVERIFY(alertItem->z() > sheetItem->z());
    ViewProbe::grab(*window, QStringLiteral("txt-app-alert"), ViewProbe::afterTransitions);
    click(*window, QStringLiteral("appAlertOK"));
    QTRY_VERIFY(!env.appState().hasAlert());
    window->close();
}

QTEST_MAIN(TxtViewAppTest)
#include "tst_txtviewapp.moc"
