/*
 * Drives the real shelf view in a window and checks it from three sides: what the item tree shows,
 * what the view's controller object holds, and what the shared AppState and its library contain.
 * One engine and window serve the whole run, while the view inside is rebuilt before each test and
 * the books are deleted after it. Tests find objects by name, act through mouse, keys, properties
 * or invoked methods, then poll with QTRY macros, because menus, dialogs and list rows follow the
 * state with a delay. Data tests repeat one scenario per book format and per way a list can change
 * under an open menu.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "UuidText.h"
#include "ViewProbe.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace quillmere;

namespace {

// Creates missing parent folders first and replaces a file already at the path. The file is
// closed, and so flushed, when f goes out of scope, so callers can hand the path to an import
// straight away. A failed open ends this helper and marks the running test as failed.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

// Qt Test runs the argument-free private slots in declaration order, taking init and cleanup
// around each one and using a slot ending in _data as the row source for its namesake. Helpers
// therefore belong in the plain private section: reloadShelf, for instance, would run as a test of
// its own among the slots.
class TestShelfView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void emptyLibraryWithQueryShowsEmptyState();
    void samplesFillTheShelf();
    void filterMatchingNothingAndClearing();
    void exportItemFollowsTheWholeLibrary();
    void importButtonOpensThePicker();
    void severalFilesInOnePick();
    void unreadablePickerFolderShowsTheFailure();
    void filterMenuClosesOutsideAndUnderAReader();
    void rechoosingKeepsTheCheckmark();
    void settingsItemOpensTheSettingsSheet();
    void swipeNeverDeletesWithoutConfirmation();
    void importSheetListsPickersAndOtherFiles();
    void eachFormatOpensItsReader_data();
    void eachFormatOpensItsReader();
    void alertShowsAboveReader();
    void renameAlertStartsWithTheTitle();
    void rowMenuOffersRenameRefreshAndDelete();
    void rowMenuActsOnTheBookItWasOpenedFor_data();
    void rowMenuActsOnTheBookItWasOpenedFor();
    void exportSavesWhereChosenAndAsksBeforeReplacing();

private:
    // The state belongs to the environment's single instance, not to this object, so whatever a
    // test leaves in it is still there for the next one.
    AppState &state() { return AppTestEnvironment::instance().appState(); }
    QObject *find(const QString &name) const;
    QQuickItem *item(const QString &name) const;
    QObject *controller() const;
    // A missing object gives an invalid QVariant, which converts to false, 0 or an empty string.
    // That lets QTRY checks poll for something not created yet, and it also means a negated check
    // holds when the object does not exist.
    QVariant property(const QString &object, const char *name) const;
    bool isShown(const QString &name) const;
    void click(QQuickItem *target);
    void clickNamed(const QString &name);
    void screenshot(const QString &name);
    void clickRowWith(const QString &name, Qt::KeyboardModifiers modifiers);
    QObject *openImporterAt(const QString &folder);
    QString source(const QString &name) const { return m_sources.filePath(name); }
    void reloadShelf();

    // One folder serves the whole run. Cleanup removes books but not the files written here, so a
    // picker opened on this folder can also list files from earlier tests.
    QTemporaryDir m_sources;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    // Borrowed: this is the engine's root object and lives as long as m_engine keeps it.
    QQuickWindow *m_window = nullptr;
};

// The environment has to be registered with the engine before the harness is loaded, since the QML
// is instantiated during load. Waiting for exposure matters because later tests send mouse and key
// events to this window and take pictures of it.
void TestShelfView::initTestCase()
{
    QDir().mkpath(QStringLiteral(QT_TESTCASE_BUILDDIR "/../../screenshots"));
    m_engine = std::make_unique<QQmlApplicationEngine>();
    AppTestEnvironment::instance().registerWith(*m_engine);
    m_engine->load(QUrl::fromLocalFile(QStringLiteral(QT_TESTCASE_SOURCEDIR "/ShelfHarness.qml")));
    QCOMPARE(m_engine->rootObjects().size(), 1);
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().first());
    QVERIFY(m_window);
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// Runs before each test, so every test begins with a newly created view and controller, without
// the filters, search text or open menus of the one before.
void TestShelfView::init()
{
    reloadShelf();
}

// Clears the alert and the books, which live in the shared state and would survive a reload of the
// view. Tests that start by expecting an empty library or no alert depend on this.
void TestShelfView::cleanup()
{
    state().setAlertMessage(std::nullopt);
    // The loop walks its own copy of the list, because deleteBook changes the list held by the
    // state.
    const QList<Book> books = state().books();
    for (const Book &b : books)
        state().deleteBook(b.id());
}

// Setting the Loader's source to an empty URL drops the current view, and putting the old value
// back builds a new one. Assigning the same source alone would change nothing. The new controller
// is awaited, so tests can call controller() at once; a pointer to the former controller must not
// be kept across this call.
void TestShelfView::reloadShelf()
{
    QObject *loader = find("shelfLoader");
    QVERIFY(loader);
    const QVariant source = loader->property("source");
    loader->setProperty("source", QUrl());
    loader->setProperty("source", source);
    QTRY_VERIFY_WITH_TIMEOUT(controller(), 2000);
}

// Delegates and popups are reached through the item tree, not only through QObject parents.
QObject *TestShelfView::find(const QString &name) const
{
    return ViewProbe::object(*m_window, name);
}

// The cast gives null for a missing object and also for one that is no QQuickItem. Popups such as
// menus and dialogs are plain QObjects, so tests read those through find or property instead.
QQuickItem *TestShelfView::item(const QString &name) const
{
    return qobject_cast<QQuickItem *>(find(name));
}

// Looked up afresh on each call, because reloadShelf replaces the view. Null while no view is
// loaded, which is what reloadShelf polls for.
QObject *TestShelfView::controller() const
{
    QObject *view = find("libraryView");
    return view ? view->property("controller").value<QObject *>() : nullptr;
}

QVariant TestShelfView::property(const QString &object, const char *name) const
{
    QObject *o = find(object);
    return o ? o->property(name) : QVariant();
}

// For an item, visible is the effective value, so a hidden ancestor makes it false too. An object
// that does not exist counts as not shown.
bool TestShelfView::isShown(const QString &name) const
{
    QObject *o = find(name);
    return o && o->property("visible").toBool();
}

void TestShelfView::click(QQuickItem *target)
{
    ViewProbe::click(*m_window, target);
}

// Waits for visibility first, so a click can directly follow the action that opens a menu or
// dialog. The item is looked up again after the wait, since it may only just have been created.
void TestShelfView::clickNamed(const QString &name)
{
    QTRY_VERIFY(isShown(name));
    click(item(name));
}

void TestShelfView::screenshot(const QString &name)
{
    ViewProbe::grab(*m_window, name, std::chrono::milliseconds(150));
}

void TestShelfView::emptyLibraryWithQueryShowsEmptyState()
{
    QVERIFY(state().books().isEmpty());
    screenshot("shelf-empty");
    // A query is set while the library holds nothing. The empty state must win over the no-results
    // state, which is meant for a library that has books but no match.
    controller()->setProperty("searchText", "桃花");
    QTRY_VERIFY(isShown("emptyState"));
    QVERIFY(!isShown("noResultsState"));
    QVERIFY(!isShown("bookList"));
    QCOMPARE(property("searchField", "text").toString(), QStringLiteral("桃花"));
}

void TestShelfView::samplesFillTheShelf()
{
    clickNamed("samplesButton");
    QTRY_COMPARE(state().books().size(), 3);
    QTRY_VERIFY(isShown("bookList"));
    QVERIFY(!isShown("emptyState"));
    QCOMPARE(property("listHeader", "text").toString(), QStringLiteral("共 3 本 · 按最近阅读"));

    // An extracted cover over the generated one, as the metadata scan leaves it.
    QImage art(300, 420, QImage::Format_RGB32);
    {
        QPainter p(&art);
        QLinearGradient g(0, 0, 300, 420);
        g.setColorAt(0, QColor(120, 40, 30));
        g.setColorAt(1, QColor(230, 180, 90));
        p.fillRect(art.rect(), g);
        p.setPen(QPen(Qt::white, 14));
        p.drawEllipse(QPoint(150, 170), 80, 80);
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(art.save(&buffer, "JPEG", 82));
    // Starts from the first book only to have a value to assign to; the loop then replaces it with
    // the PDF sample.
    Book pdf = state().books().first();
    for (const Book &b : state().books()) {
        if (b.format == BookFormat::pdf)
            pdf = b;
    }
    // This writes to the library beneath the state, so the state has to reload before the shelf
    // can see the new author and cover.
    state().library().updateMetadata(pdf.id(), std::nullopt, QStringLiteral("范仲淹"), jpeg, true);
    state().reload();
    QTRY_VERIFY(item("bookRow_" + uuidText(pdf.id())));
    // The row is fetched after the reload, as rows may be recreated when the list changes. Its
    // cover is searched for below that row because each row has a child of the same name.
    QQuickItem *row = item("bookRow_" + uuidText(pdf.id()));
    QQuickItem *cover = row->findChild<QQuickItem *>("cover");
    QVERIFY(cover);
    QTRY_VERIFY(cover->property("hasImage").toBool());
    screenshot("shelf-samples");
}

void TestShelfView::filterMatchingNothingAndClearing()
{
    state().importBundledSamples();
    QTRY_VERIFY(isShown("bookList"));
    QObject *c = controller();
    // Set to something other than the default recent order, so that the checks at the end can tell
    // a kept sort order from a reset one.
    c->setProperty("sortOrder", "title");
    clickNamed("filterButton");
    clickNamed("filterOption_formatFilter_pdf");
    // One of the three samples is a PDF, so the header count falls from 3 to 1, while its second
    // half names the sort order.
    QTRY_COMPARE(property("listHeader", "text").toString(), QStringLiteral("共 1 本 · 按书名"));
    QVERIFY(isShown("clearFiltersItem"));
    screenshot("shelf-filtered");
    QTest::keyClick(m_window, Qt::Key_Escape);

    c->setProperty("searchText", "不存在的书");
    QTRY_VERIFY(isShown("noResultsState"));
    screenshot("shelf-no-results");
    clickNamed("clearFiltersButton");
    QTRY_VERIFY(isShown("bookList"));
    QCOMPARE(c->property("searchText").toString(), QString());
    QCOMPARE(c->property("formatFilter").toString(), QString());
    // Clearing empties the search text and the format filter but leaves the sort order alone: the
    // header goes back to 3 books and still says by title.
    QCOMPARE(c->property("sortOrder").toString(), QStringLiteral("title"));
    QCOMPARE(property("listHeader", "text").toString(), QStringLiteral("共 3 本 · 按书名"));
    QCOMPARE(property("searchField", "text").toString(), QString());
}

void TestShelfView::exportItemFollowsTheWholeLibrary()
{
    QVERIFY(!property("exportItem", "enabled").toBool());
    writeFile(source("一本.txt"), "一本书");
    state().importFiles({ source("一本.txt") });
    QTRY_VERIFY(property("exportItem", "enabled").toBool());
    // The only book is a TXT, so an EPUB filter empties the visible list while the library still
    // has one book. Export must stay enabled, since it depends on the library and not on what is
    // displayed.
    controller()->setProperty("formatFilter", "epub");
    QTRY_VERIFY(isShown("noResultsState"));
    QVERIFY(property("exportItem", "enabled").toBool());
}

// Configures the picker before the button opens it, so the folder and the in-window mode already
// hold when it appears. Returns null when there is no importer; otherwise the caller still has to
// wait for the window or for an alert.
QObject *TestShelfView::openImporterAt(const QString &folder)
{
    QObject *importer = find("importer");
    if (!importer)
        return nullptr;
    // The in-window dialog, whatever the machine's desktop runs.
    importer->setProperty("allowPortal", false);
    importer->setProperty("currentFolder", QUrl::fromLocalFile(folder));
    clickNamed("importButton");
    return importer;
}

// Waits for the row to exist, since the folder listing fills after the picker opens. A click
// without modifiers starts a new selection and one with Control adds to it.
void TestShelfView::clickRowWith(const QString &name, Qt::KeyboardModifiers modifiers)
{
    QTRY_VERIFY(item(name));
    ViewProbe::click(*m_window, item(name), Qt::LeftButton, modifiers);
}

void TestShelfView::importButtonOpensThePicker()
{
    writeFile(source("春.txt"), "春");
    QObject *importer = openImporterAt(m_sources.path());
    QVERIFY(importer);
    QTRY_VERIFY(isShown("importerWindow"));
    QVERIFY(importer->property("active").toBool());
    QVERIFY(controller()->property("showImporter").toBool());
    // Chinese throughout, with readable filters instead of globs.
    QCOMPARE(property("importerFilter", "displayText").toString(),
        QStringLiteral("书籍（TXT、PDF、EPUB）"));
    QCOMPARE(property("importerAccept", "text").toString(), QStringLiteral("打开"));
    QCOMPARE(property("importerCancel", "text").toString(), QStringLiteral("取消"));
    // Nothing is selected yet, so there is nothing to accept. The name field belongs to saving and
    // stays hidden when opening.
    QVERIFY(!property("importerAccept", "enabled").toBool());
    QVERIFY(!isShown("importerName"));
    screenshot("file-picker");
    clickNamed("importerCancel");
    // Cancelling has to reset the controller's flag as well as close the picker, and must leave
    // neither a book nor an alert behind.
    QTRY_VERIFY(!controller()->property("showImporter").toBool());
    QVERIFY(!importer->property("active").toBool());
    QVERIFY(state().books().isEmpty());
    QVERIFY(!state().hasAlert());
}

void TestShelfView::severalFilesInOnePick()
{
    QDir(m_sources.path()).mkdir("文件夹");
    // Three of the four names can be imported. The upper-case PDF suffix checks that matching
    // ignores case, and the Markdown file checks that other types are left out.
    for (const char *name : { "甲.txt", "乙.PDF", "丙.txt", "说明.md" })
        writeFile(source(QString::fromUtf8(name)), QByteArray(name) + " 内容");
    openImporterAt(m_sources.path());
    QTRY_VERIFY(isShown("importerWindow"));
    // Only what can be imported is listed; folders come first.
    QTRY_VERIFY(item("importerRow_文件夹"));
    QVERIFY(!item("importerRow_说明.md"));
    clickRowWith("importerRow_丙.txt", Qt::NoModifier);
    clickRowWith("importerRow_甲.txt", Qt::ControlModifier);
    clickRowWith("importerRow_乙.PDF", Qt::ControlModifier);
    QTRY_VERIFY(property("importerAccept", "enabled").toBool());
    screenshot("file-picker-several");
    clickNamed("importerAccept");
    QTRY_VERIFY(!isShown("importerWindow"));
    QVERIFY(!controller()->property("showImporter").toBool());

    // TXT files among them: the options sheet asks first, for all three.
    QTRY_VERIFY(property("importOptionsSheet", "opened").toBool());
    QCOMPARE(controller()->property("pendingImportPaths").toStringList().size(), 3);
    clickNamed("importConfirm");
    QTRY_COMPARE(state().library().books().size(), 3);
    QStringList titles;
    for (const Book &b : state().library().books())
        titles << b.title;
    // Both lists are sorted before comparing, so this test checks which books arrived and not
    // their order.
    titles.sort();
    QStringList expected{ "丙", "乙", "甲" };
    expected.sort();
    QCOMPARE(titles, expected);
}

void TestShelfView::unreadablePickerFolderShowsTheFailure()
{
    // This folder is never created, so listing it fails. The failure must come through the app's
    // alert, with the picker closed and its flag reset.
    const QString missing = source("不存在的文件夹");
    openImporterAt(missing);
    QTRY_VERIFY(state().hasAlert());
    QCOMPARE(
        *state().alertMessage(), QStringLiteral("选择文件失败：无法读取文件夹“%1”。").arg(missing));
    QVERIFY(!isShown("importerWindow"));
    QVERIFY(!controller()->property("showImporter").toBool());
    QVERIFY(state().books().isEmpty());
    QTRY_VERIFY(property("appAlert", "opened").toBool());
    screenshot("picker-failure");
    clickNamed("appAlertOK");
    QTRY_VERIFY(!property("appAlert", "visible").toBool());
}

void TestShelfView::filterMenuClosesOutsideAndUnderAReader()
{
    state().importBundledSamples();
    QTRY_VERIFY(isShown("bookList"));
    clickNamed("filterButton");
    QTRY_VERIFY(property("filterMenu", "opened").toBool());
    screenshot("shelf-filter-menu");
    // No tooltip over the open menu.
    QVERIFY(!property("moreButton", "toolTipAllowed").toBool());

    // A press on the shelf outside the menu closes it.
    QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(40, m_window->height() - 40));
    QTRY_VERIFY(!property("filterMenu", "visible").toBool());
    QVERIFY(property("moreButton", "toolTipAllowed").toBool());

    // Its own button closes it as well, without opening it again.
    clickNamed("filterButton");
    QTRY_VERIFY(property("filterMenu", "opened").toBool());
    // The press outside the menu closes it, and the same click also reaches the button that opens
    // it.
    click(item("filterButton"));
    QTRY_VERIFY(!property("filterMenu", "visible").toBool());
    // A wrong reopening would come shortly after the close, so the menu is checked a second time
    // after a pause.
    QTest::qWait(100);
    QVERIFY(!property("filterMenu", "visible").toBool());

    // A reader opening under an open menu takes it away.
    clickNamed("filterButton");
    QTRY_VERIFY(property("filterMenu", "opened").toBool());
    // Opened through the controller, because a click on a row would close the menu by itself and
    // prove nothing about the reader.
    QMetaObject::invokeMethod(
        controller(), "open", Q_ARG(QString, uuidText(state().books().first().id())));
    QTRY_VERIFY(find("readerContainer"));
    QTRY_VERIFY(!property("filterMenu", "visible").toBool());
    clickNamed("readerClose");
    QTRY_VERIFY(!find("readerContainer"));
}

void TestShelfView::rechoosingKeepsTheCheckmark()
{
    state().importBundledSamples();
    QTRY_VERIFY(isShown("bookList"));
    clickNamed("filterButton");
    QTRY_VERIFY(property("filterMenu", "opened").toBool());
    // One option from each group is chosen twice in a row. The menu stays open between choices, so
    // it is opened just once before the loop.
    for (const char *name : { "filterOption_sortOrder_title", "filterOption_formatFilter_pdf" }) {
        clickNamed(name);
        QTRY_VERIFY(property(name, "checked").toBool());
        // The chosen option again: the value and its mark both stay.
        clickNamed(name);
        // The mark is already set before the second click, so polling would succeed at once; the
        // pause gives a wrong toggle time to show.
        QTest::qWait(50);
        QVERIFY(property(name, "checked").toBool());
    }
    QCOMPARE(controller()->property("sortOrder").toString(), QStringLiteral("title"));
    QCOMPARE(controller()->property("formatFilter").toString(), QStringLiteral("pdf"));
    QVERIFY(!property("filterOption_sortOrder_recent", "checked").toBool());
    QVERIFY(isShown("clearFiltersItem"));
    screenshot("shelf-filter-menu-chosen");
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!property("filterMenu", "visible").toBool());
}

void TestShelfView::settingsItemOpensTheSettingsSheet()
{
    clickNamed("moreButton");
    QTRY_VERIFY(property("moreMenu", "opened").toBool());
    screenshot("more-menu");
    clickNamed("settingsItem");
    QTRY_VERIFY(controller()->property("showSettings").toBool());
    QTRY_COMPARE(property("settingsLoader", "status").toInt(), 1); // Loader.Ready
    QObject *sheet = property("settingsLoader", "item").value<QObject *>();
    QVERIFY(sheet);
    QTest::qWait(200);
    screenshot("settings-sheet");
    QMetaObject::invokeMethod(sheet, "close");
    QTRY_VERIFY(!controller()->property("showSettings").toBool());
    // Closing the sheet has to unload it too: the flag goes false and the Loader gives up its
    // item.
    QTRY_VERIFY(!property("settingsLoader", "item").value<QObject *>());
}

void TestShelfView::swipeNeverDeletesWithoutConfirmation()
{
    writeFile(source("待删.txt"), "待删的书");
    state().importFiles({ source("待删.txt") });
    QTRY_VERIFY(isShown("bookList"));
    // A copy, so its id stays usable after the book has been deleted.
    const Book book = state().books().first();
    QTRY_VERIFY(item("bookRow_" + uuidText(book.id())));
    QQuickItem *row = item("bookRow_" + uuidText(book.id()));
    // A new row can exist before it is laid out. The swipe coordinates are derived from its width,
    // so they need a real one.
    QTRY_VERIFY(row->width() > 0);

    // A full swipe across the whole row only reveals the action.
    const int y = int(row->mapToScene(QPointF(0, row->height() / 2)).y());
    const int right = int(row->mapToScene(QPointF(row->width() - 10, 0)).x());
    QTest::mousePress(m_window, Qt::LeftButton, {}, QPoint(right, y));
    // The pointer moves in steps of 10 pixels with a delay, so it is seen as a drag and not a
    // jump. From x = 400 it visits 400, 390 and so on down to 10, and the release then lands at 5.
    for (int x = right; x > 5; x -= 10)
        QTest::mouseMove(m_window, QPoint(x, y), 10);
    QTest::mouseRelease(m_window, Qt::LeftButton, {}, QPoint(5, y), 10);
    QTest::qWait(400);

    // Opened all the way, the row only offers its action.
    QQmlExpression open(qmlContext(row), row, "swipe.open(SwipeDelegate.Right)");
    open.evaluate();
    QVERIFY(!open.hasError());
    // The position is negative when the right-hand action is uncovered, and -1.0 means fully open.
    // Even there the book must remain, with no deletion pending and no dialog.
    QTRY_COMPARE(QQmlProperty::read(row, "swipe.position").toDouble(), -1.0);
    QCOMPARE(state().books().size(), 1);
    QVERIFY(!controller()->property("hasPendingDeletion").toBool());
    QVERIFY(!isShown("deleteDialog"));
    screenshot("shelf-swiped");

    // Tapping "删除" asks; Escape answers no.
    clickNamed("swipeDelete");
    QTRY_VERIFY(isShown("deleteDialog"));
    QVERIFY(controller()->property("hasPendingDeletion").toBool());
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!isShown("deleteDialog"));
    QVERIFY(!controller()->property("hasPendingDeletion").toBool());
    QCOMPARE(state().books().size(), 1);

    // Confirming deletes exactly that book.
    QVERIFY(QMetaObject::invokeMethod(
        controller(), "requestDelete", Q_ARG(QString, uuidText(book.id()))));
    QTRY_VERIFY(isShown("deleteDialog"));
    QQuickItem *accept = nullptr;
    // The overwrite dialog uses the same name for its accept button, so the search is limited to
    // the children of this dialog.
    for (QQuickItem *candidate : find("deleteDialog")->findChildren<QQuickItem *>("dialogAccept"))
        accept = candidate;
    click(accept);
    QTRY_VERIFY(state().books().isEmpty());
    QVERIFY(!controller()->property("hasPendingDeletion").toBool());
}

void TestShelfView::importSheetListsPickersAndOtherFiles()
{
    const QStringList paths{ source("乙.pdf"), source("README.TXT"), source("丙.PDF") };
    for (const QString &p : paths)
        writeFile(p, QFileInfo(p).fileName().toUtf8() + " 内容");
    QList<QUrl> urls;
    for (const QString &p : paths)
        urls << QUrl::fromLocalFile(p);
    QMetaObject::invokeMethod(controller(), "beginImportUrls", Q_ARG(QList<QUrl>, urls));
    QTRY_VERIFY(property("importOptionsSheet", "opened").toBool());
    // One TXT and two PDFs were passed in, so there is exactly one encoding row, index 0, and two
    // other rows, 0 and 1. The mixed-case suffixes must be sorted into the right groups as well.
    QTRY_VERIFY(find("encodingRow_0"));
    QVERIFY(!find("encodingRow_1"));
    QVERIFY(find("otherRow_0"));
    QVERIFY(find("otherRow_1"));
    QVERIFY(!find("otherRow_2"));
    QObject *picker = find("encodingPicker");
    QVERIFY(picker);
    QCOMPARE(picker->property("currentText").toString(), QStringLiteral("自动检测"));
    screenshot("import-sheet");

    // The list open: the current entry is marked and its text stays dark on the tint.
    QObject *list = picker->property("popup").value<QObject *>();
    QVERIFY(list);
    QMetaObject::invokeMethod(list, "open");
    QTRY_VERIFY(list->property("opened").toBool());
    QTRY_VERIFY(item("encodingOption_0"));
    QQuickItem *current = item("encodingOption_0");
    QVERIFY(current->property("current").toBool());
    const QColor text
        = current->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
    // Lightness runs from 0 to 255, so a value below 100 is a dark colour.
    QVERIFY(text.lightness() < 100);
    screenshot("import-sheet-list");
    QMetaObject::invokeMethod(list, "close");
    QTRY_VERIFY(!list->property("visible").toBool());

    // Choose Big5 as a user would: the picker's activation.
    picker->setProperty("currentIndex", 5);
    // Setting currentIndex from code does not emit activated, which a ComboBox sends only for a
    // user's choice. The signal is raised by hand so that the sheet takes over the encoding.
    QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, 5));
    QCOMPARE(picker->property("currentText").toString(), QStringLiteral("Big5"));
    clickNamed("importConfirm");
    QTRY_VERIFY(!property("importOptionsSheet", "visible").toBool());
    QTRY_COMPARE(state().library().books().size(), 3);
    QStringList titles;
    for (const Book &b : state().library().books())
        titles << b.title;
    // Here the order counts: books are stored in the order the files were passed, although the
    // sheet shows them in two groups. README is therefore at index 1, and the chosen encoding must
    // have gone to it.
    QCOMPARE(titles, (QStringList{ "乙", "README", "丙" }));
    QCOMPARE(state().library().books().at(1).textEncoding,
        std::optional<TextEncoding>(TextEncoding::big5));
    QVERIFY(!controller()->property("hasPendingImport").toBool());
}

// The first column is compared with the raw value of a book's format, the second is the object
// name of the reader expected to open.
void TestShelfView::eachFormatOpensItsReader_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("reader");
    QTest::newRow("txt") << "txt"
                         << "TXTReaderView";
    QTest::newRow("pdf") << "pdf"
                         << "PDFReaderView";
    QTest::newRow("epub") << "epub"
                          << "EPUBReaderView";
}

void TestShelfView::eachFormatOpensItsReader()
{
    QFETCH(QString, format);
    QFETCH(QString, reader);
    state().importBundledSamples();
    QTRY_COMPARE(state().books().size(), 3);
    Book book = state().books().first();
    for (const Book &b : state().books()) {
        if (b.format.rawValue() == format)
            book = b;
    }
    QVERIFY(!book.lastOpenedAt);
    QObject *c = controller();
    // All three settings are moved away from their defaults, so that returning from the reader can
    // show they were kept.
    c->setProperty("sortOrder", "progress");
    c->setProperty("statusFilter", "unstarted");
    // The first character of the title is enough to narrow the three samples to one.
    c->setProperty("searchText", book.title.left(1));
    QTRY_COMPARE(c->property("displayedCount").toInt(), 1);

    clickNamed("bookRow_" + uuidText(book.id()));
    QTRY_VERIFY(find(reader));
    QVERIFY(isShown("readerContainer"));
    QVERIFY(!isShown("bookList"));
    // The book is fetched from the state again, because the local copy dates from before it was
    // opened.
    QVERIFY(state().book(book.id())->lastOpenedAt);
    screenshot("reader-" + format);

    clickNamed("readerClose");
    QTRY_VERIFY(!find("readerContainer"));
    QCOMPARE(c->property("searchText").toString(), book.title.left(1));
    QCOMPARE(c->property("statusFilter").toString(), QStringLiteral("unstarted"));
    QCOMPARE(c->property("sortOrder").toString(), QStringLiteral("progress"));
    QCOMPARE(property("searchField", "text").toString(), book.title.left(1));
    // The opened book is no longer unstarted, so the same filters now show nothing.
    QTRY_VERIFY(isShown("noResultsState"));
}

void TestShelfView::alertShowsAboveReader()
{
    writeFile(source("提示.txt"), "提示");
    state().importFiles({ source("提示.txt") });
    QTRY_VERIFY(isShown("bookList"));
    clickNamed("bookRow_" + uuidText(state().books().first().id()));
    QTRY_VERIFY(find("TXTReaderView"));

    state().setAlertMessage(QStringLiteral("保存进度失败：磁盘已满"));
    QTRY_VERIFY(property("appAlert", "opened").toBool());
    QCOMPARE(
        property("appAlertMessage", "text").toString(), QStringLiteral("保存进度失败：磁盘已满"));
    // A newer message waits for the shown one to be closed; closing clears only what was shown.
    state().setAlertMessage(QStringLiteral("<b>第二条</b>"));
    QCOMPARE(
        property("appAlertMessage", "text").toString(), QStringLiteral("保存进度失败：磁盘已满"));
    clickNamed("appAlertOK");
    QTRY_COMPARE(property("appAlertMessage", "text").toString(), QStringLiteral("<b>第二条</b>"));
    QTRY_VERIFY(property("appAlert", "opened").toBool());
    // The tags in the second message must appear literally, so the label has to use plain text and
    // not detect rich text.
    QCOMPARE(property("appAlertMessage", "textFormat").toInt(), int(Qt::PlainText));
    screenshot("alert-over-reader");
    clickNamed("appAlertOK");
    QTRY_VERIFY(!property("appAlert", "visible").toBool());
    QVERIFY(!state().hasAlert());
    QVERIFY(find("TXTReaderView"));
    clickNamed("readerClose");
}

void TestShelfView::renameAlertStartsWithTheTitle()
{
    writeFile(source("旧名.txt"), "旧名");
    state().importFiles({ source("旧名.txt") });
    const Book book = state().books().first();
    QTRY_VERIFY(item("bookRow_" + uuidText(book.id())));
    QVERIFY(QMetaObject::invokeMethod(
        controller(), "beginRename", Q_ARG(QString, uuidText(book.id()))));
    QTRY_VERIFY(property("renameDialog", "opened").toBool());
    QObject *field = nullptr;
    // Searched for below this dialog only, since the field's name is a general one and not tied to
    // renaming.
    for (QObject *candidate : find("renameDialog")->findChildren<QObject *>("dialogField"))
        field = candidate;
    QVERIFY(field);
    QCOMPARE(field->property("text").toString(), QStringLiteral("旧名"));
    screenshot("rename-alert");
    // Selecting everything first makes the typed letters replace the old title instead of adding
    // to it. The new name is ASCII because each character is sent as a single key click.
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    for (const char c : QByteArray("newname"))
        QTest::keyClick(m_window, c);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(!property("renameDialog", "visible").toBool());
    QCOMPARE(state().book(book.id())->title, QStringLiteral("newname"));
    QVERIFY(!controller()->property("hasRenameBook").toBool());
}

void TestShelfView::rowMenuOffersRenameRefreshAndDelete()
{
    writeFile(source("菜单.txt"), "菜单");
    state().importFiles({ source("菜单.txt") });
    const Book book = state().books().first();
    const QString rowName = "bookRow_" + uuidText(book.id());
    QTRY_VERIFY(item(rowName));
    QQuickItem *row = item(rowName);
    QTRY_VERIFY(row->width() > 0);
    // Worked out once and reused for all three right clicks. That holds because the single book's
    // row stays in place throughout.
    const QPoint centre = ViewProbe::centre(row);

    // The spy must exist before the menu item is clicked, as it records only signals emitted after
    // its creation.
    QSignalSpy scans(&state(), &AppState::metadataRefreshRequested);
    QTest::mouseClick(m_window, Qt::RightButton, {}, centre);
    QTRY_VERIFY(property("rowMenu", "opened").toBool());
    screenshot("row-menu");
    clickNamed("menuRefreshCover");
    QTRY_VERIFY(!property("rowMenu", "visible").toBool());
    // The forced scan is asked for; a TXT book has nothing to scan, so its record stays.
    QCOMPARE(scans.count(), 1);
    QCOMPARE(*state().book(book.id()), book);

    QTest::mouseClick(m_window, Qt::RightButton, {}, centre);
    QTRY_VERIFY(property("rowMenu", "opened").toBool());
    clickNamed("menuDelete");
    // The menu item only asks: the book is still there while the dialog is open and after Escape.
    QTRY_VERIFY(property("deleteDialog", "opened").toBool());
    QCOMPARE(state().books().size(), 1);
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!property("deleteDialog", "visible").toBool());
    QCOMPARE(state().books().size(), 1);

    QTest::mouseClick(m_window, Qt::RightButton, {}, centre);
    QTRY_VERIFY(property("rowMenu", "opened").toBool());
    clickNamed("menuRename");
    QTRY_VERIFY(property("renameDialog", "opened").toBool());
    QCOMPARE(controller()->property("renameText").toString(), QStringLiteral("菜单"));
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!property("renameDialog", "visible").toBool());
    QVERIFY(!controller()->property("hasRenameBook").toBool());
    QCOMPARE(state().book(book.id())->title, QStringLiteral("菜单"));
}

// The second column says whether the menu's choice should still take effect. It does while the
// book remains in the displayed list, even if its row has moved or scrolled out of sight, and does
// not once the book is filtered out or deleted.
void TestShelfView::rowMenuActsOnTheBookItWasOpenedFor_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("acts");
    QTest::newRow("reopened on another row") << "reopen" << true;
    QTest::newRow("rows reordered while open") << "sort" << true;
    QTest::newRow("scrolled away while open") << "scroll" << true;
    QTest::newRow("filtered out while open") << "filter" << false;
    QTest::newRow("deleted while open") << "delete" << false;
}

void TestShelfView::rowMenuActsOnTheBookItWasOpenedFor()
{
    QFETCH(QString, change);
    QFETCH(bool, acts);
    // More books than the window shows, so a scroll hands rows on to other books.
    QStringList paths;
    for (int i = 1; i <= 30; ++i) {
        // Zero-padded to two digits, so that title order equals number order: 卷02 comes before
        // 卷10, while an unpadded 卷2 would sort after it.
        paths << source(QStringLiteral("卷%1.txt").arg(i, 2, 10, QLatin1Char('0')));
        writeFile(paths.last(), "第" + QByteArray::number(i) + "卷");
    }
    state().importFiles(paths);
    QTRY_COMPARE(state().books().size(), 30);
    QObject *c = controller();
    const auto *shown = c->property("displayedBooks").value<QAbstractItemModel *>();
    QVERIFY(shown);
    // The role number is found by its name, so the test does not depend on how the model numbers
    // its roles.
    const int idRole = shown->roleNames().key("bookId");
    // Turns a displayed row number into a book in two steps: the model gives the id as text, and
    // the state gives the current record for that id.
    const auto shownAt = [&](int row) {
        return state().book(*parseUuidText(shown->index(row, 0).data(idRole).toString()));
    };
    const auto rowOf = [&](const Book &book) { return item("bookRow_" + uuidText(book.id())); };

    // The last book by title, first by last reading.
    c->setProperty("sortOrder", "title");
    QTRY_COMPARE(c->property("displayedCount").toInt(), 30);
    // Index 29 is the last of 30 books, 卷30 in title order. Marking it as opened makes it the only
    // recently read one, so the recent order puts it at index 0. A later switch back to title
    // order then moves it across the whole list.
    const Book last = *shownAt(29);
    state().markOpened(last.id());
    c->setProperty("sortOrder", "recent");
    QTRY_COMPARE(shownAt(0)->id(), last.id());
    // Taken after the reordering, so it is the row directly below the target and different from
    // it.
    const Book other = *shownAt(1);
    QTRY_VERIFY(rowOf(last) && rowOf(other));
    QTRY_VERIFY(rowOf(last)->width() > 0);

    // The list keeps its current row, the first, whatever it scrolls to: the second one goes.
    Book target = change == "scroll" ? other : last;
    QTest::mouseClick(m_window, Qt::RightButton, {}, ViewProbe::centre(rowOf(target)));
    QTRY_VERIFY(property("rowMenu", "opened").toBool());
    if (change == "reopen") {
        // Escape hands the keys back to the row: its Menu key opens the menu again.
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!property("rowMenu", "visible").toBool());
        QTRY_VERIFY(rowOf(last)->hasActiveFocus());
        QTest::keyClick(m_window, Qt::Key_Menu);
        QTRY_VERIFY(property("rowMenu", "opened").toBool());
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!property("rowMenu", "visible").toBool());
        // Press and hold on another row.
        QTest::mousePress(m_window, Qt::LeftButton, {}, ViewProbe::centre(rowOf(other)));
        QTRY_VERIFY(property("rowMenu", "opened").toBool());
        QTest::mouseRelease(m_window, Qt::LeftButton, {}, ViewProbe::centre(rowOf(other)));
        QVERIFY(property("rowMenu", "opened").toBool());
        QVERIFY(!find("readerContainer"));
        target = other;
    } else if (change == "sort") {
        c->setProperty("sortOrder", "title");
        QTRY_COMPARE(shownAt(29)->id(), last.id());
    } else if (change == "scroll") {
        // Its row scrolls away and comes back for a book further down.
        QObject *list = find("bookList");
        // Scrolls to the end: content height less view height gives the last offset, and originY
        // corrects for a list whose content does not start at 0. With 3000, 600 and 0 the offset
        // is 2400.
        list->setProperty("contentY",
            list->property("contentHeight").toDouble() - list->property("height").toDouble()
                + list->property("originY").toDouble());
        // Either outcome counts as scrolled away: the row object may be gone or reused for another
        // book, or still exist but be hidden.
        QTRY_VERIFY(!rowOf(other) || !rowOf(other)->isVisible());
        QTRY_VERIFY(!property("rowMenu", "visible").toBool());
    } else if (change == "filter") {
        // Searching for the neighbour's full title leaves just that book displayed, so the one the
        // menu was opened for drops out while remaining in the library.
        c->setProperty("searchText", other.title);
        QTRY_COMPARE(c->property("displayedCount").toInt(), 1);
    } else {
        state().deleteBook(last.id());
        QTRY_COMPARE(c->property("displayedCount").toInt(), 29);
    }

    // However late the choice lands, it is for the book the menu was opened for, or for none
    // when that book has left the shelf.
    QVERIFY(QMetaObject::invokeMethod(find("menuRename"), "triggered"));
    if (acts) {
        QTRY_VERIFY(property("renameDialog", "opened").toBool());
        QCOMPARE(c->property("renameText").toString(), target.title);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!property("renameDialog", "visible").toBool());
    }
    QVERIFY(QMetaObject::invokeMethod(find("menuDelete"), "triggered"));
    if (acts) {
        QTRY_VERIFY(property("deleteDialog", "opened").toBool());
        QCOMPARE(c->property("pendingDeletionTitle").toString(), target.title);
        QTest::keyClick(m_window, Qt::Key_Escape);
        QTRY_VERIFY(!property("deleteDialog", "visible").toBool());
    } else {
        // Nothing is expected to happen, so there is no change to poll for. The pause gives a
        // wrong dialog time to appear, and the two flags then cover both the rename and the delete
        // choice.
        QTest::qWait(50);
        QVERIFY(!c->property("hasRenameBook").toBool());
        QVERIFY(!c->property("hasPendingDeletion").toBool());
    }
    // Each dialog was answered with Escape, so the count drops to 29 only where the test itself
    // deleted the book.
    QCOMPARE(state().books().size(), change == "delete" ? 29 : 30);
}

void TestShelfView::exportSavesWhereChosenAndAsksBeforeReplacing()
{
    writeFile(source("笔记.txt"), "笔记");
    state().importFiles({ source("笔记.txt") });
    QTRY_VERIFY(property("exportItem", "enabled").toBool());
    QMetaObject::invokeMethod(controller(), "exportNotesAndBookmarks");
    QVERIFY(!state().hasAlert());
    QTRY_VERIFY(isShown("saveDialogWindow"));
    // The export is first written to a folder of its own, and saving then copies it to the chosen
    // place. An empty list would give an empty string here, which the folder check below rejects.
    const QString exported = controller()->property("shareItems").toStringList().value(0);
    QVERIFY(QFileInfo(exported).absolutePath().endsWith("/QuillmereExports"));
    // A save says so, in Chinese, with the offered name filled in.
    QCOMPARE(property("saveDialogAccept", "text").toString(), QStringLiteral("保存"));
    QVERIFY(isShown("saveDialogName"));
    QCOMPARE(property("saveDialogName", "text").toString(), QFileInfo(exported).fileName());
    QCOMPARE(
        property("saveDialogFilter", "displayText").toString(), QStringLiteral("Markdown 文本"));
    screenshot("save-dialog");

    // The user keeps the offered name, where a file of that name already lies.
    QObject *dialog = find("saveDialog");
    // Built from the folder the dialog displays and the offered name, so it is the very path that
    // accepting will choose.
    const QString target = QDir(property("saveDialogFolder", "text").toString())
                               .filePath(QFileInfo(exported).fileName());
    // Puts a file with recognisable content in the way, so that accepting has to ask first.
    writeFile(target, "旧内容");
    clickNamed("saveDialogAccept");
    QCOMPARE(dialog->property("selectedFile").toUrl().toLocalFile(), target);
    QTRY_VERIFY(property("overwriteDialog", "opened").toBool());
    // Read while the question is still open: the old content must be untouched until the user
    // agrees.
    QFile before(target);
    QVERIFY(before.open(QIODevice::ReadOnly));
    QCOMPARE(before.readAll(), QByteArray("旧内容"));
    // Closed before the replacement, since some platforms refuse to replace a file that is still
    // open.
    before.close();
    QQuickItem *replace = nullptr;
    for (QQuickItem *candidate :
        find("overwriteDialog")->findChildren<QQuickItem *>("dialogAccept"))
        replace = candidate;
    click(replace);
    QTRY_VERIFY(!property("overwriteDialog", "visible").toBool());
    QFile after(target);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QFile original(exported);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The saved file must match the export byte for byte, which also shows that nothing of the old
    // content is left.
    QCOMPARE(after.readAll(), original.readAll());
    QVERIFY(!controller()->property("showShareSheet").toBool());
}

// The class with Q_OBJECT is declared in this source file and not in a header, so its generated
// moc code has to be included here, after the class.
QTEST_MAIN(TestShelfView)
#include "tst_shelfview.moc"
