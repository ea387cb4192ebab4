/*
 * Opens the txt, epub and pdf readers in a real window and checks with synthesised input that the
 * keys move the page. The set-up step writes and imports one generated book per format and keeps
 * their ids; a shared opening routine then loads a reader into a small host window and returns
 * once the picture is still. The tests find items by object name, act on them, and judge the
 * result from window grabs or from the scroll offset asked of the web page. The window is dropped
 * after each run, while the engine, the environment and the books stay, so a reading place saved
 * by one run can meet the next.
 */
#include "AppTestEnvironment.h"
#include "EpubFixture.h"
#include "EpubWebEngine.h"
#include "GeneratedPdf.h"
#include "ReaderSettings.h"
#include "UuidText.h"
#include "ViewProbe.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <memory>

using namespace quillmere;

namespace {

// The book is passed as an initial property, so the reader has it from creation. The Loader holds
// the focus, which lets key presses sent to the window reach the reader inside it. `result` is set
// before `answers` goes up, so whoever sees a higher count can read the result that belongs to it.
const char *hostQml = R"(
import QtQuick
import QtQuick.Controls
ApplicationWindow {
    width: 900; height: 700; visible: true
    property alias loader: loader
    property var result: undefined
    property int answers: 0
    function open(source, id) { loader.setSource(source, { book: { bookId: id } }) }
    // In the world of the reader's own page script.
    function evaluateInNavigator(view, code) {
        view.runJavaScript(code, 1, function(r) { result = r; answers++ })
    }
    Loader { id: loader; anchors.fill: parent; focus: true }
}
)";

// Anything other than "txt" and "pdf" falls through to the EPUB reader, so a new format needs its
// own branch here.
QString readerSource(const QString &format)
{
    if (format == QStringLiteral("txt"))
        return QStringLiteral("qrc:/qt/qml/Quillmere/txtreader/TXTReaderView.qml");
    if (format == QStringLiteral("pdf"))
        return QStringLiteral("qrc:/qt/qml/Quillmere/pdfreader/PDFReaderView.qml");
    return QStringLiteral("qrc:/qt/qml/Quillmere/epubreader/EPUBReaderView.qml");
}

// A novel long enough to take many screens.
QString writeNovel(const QString &folder)
{
    // Twenty chapters of one heading and 60 lines each make 1220 lines.
    QByteArray text;
    for (int chapter = 1; chapter <= 20; ++chapter) {
        text += "第" + QByteArray::number(chapter) + "章 山水\n";
        // The number at the end tells otherwise identical lines apart. Without it a page moved by
        // whole lines could look just like the one before, and the comparison of grabs would see
        // no movement.
        for (int line = 0; line < 60; ++line)
            text += "　　予观夫巴陵胜状，在洞庭一湖。衔远山，吞长江，浩浩汤汤，横无际涯。第"
                + QByteArray::number(line) + "段。\n";
    }
    const QString path = folder + QStringLiteral("/长篇.txt");
    QFile file(path);
    // A short write counts as a failure too. The empty path is the failure signal that
    // initTestCase checks, as it is for the other two writers.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        return {};
    // The file is closed, and its buffer flushed, when `file` goes out of scope here, so the
    // caller imports the complete text.
    return path;
}

// A long first chapter and a short second one, with contents.
QString writeEpub(const QString &folder)
{
    // Two hundred numbered paragraphs make the first chapter much taller than the window, so a
    // PageDown from its top stays inside the chapter.
    QByteArray paragraphs;
    for (int i = 0; i < 200; ++i)
        paragraphs += "<p>第" + QByteArray::number(i)
            + "段。水陆草木之花，可爱者甚蕃。晋陶渊明独爱菊。自李唐来，世人甚爱牡丹。</p>";
    EpubFixture epub;
    epub.addContainer();
    // The spine order, c1 then c2, is what epubKeysCrossChapterEnds relies on for resource indexes
    // 0 and 1, and it tells the two apart by their titles, 长章 and 短章. Change either here and that
    // test must follow.
    epub.add("OEBPS/content.opf",
        packageDocument("3.0",
            "<dc:identifier id=\"uid\">urn:uuid:4f6e5d3c-1111-4222-8333-944455556666"
            "</dc:identifier><dc:title>键盘</dc:title><dc:language>zh</dc:language>",
            "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
            "properties=\"nav\"/>"
            "<item id=\"c1\" href=\"c1.xhtml\" media-type=\"application/xhtml+xml\"/>"
            "<item id=\"c2\" href=\"c2.xhtml\" media-type=\"application/xhtml+xml\"/>",
            "<spine><itemref idref=\"c1\"/><itemref idref=\"c2\"/></spine>"));
    epub.add("OEBPS/nav.xhtml",
        navDocument("<nav epub:type=\"toc\"><ol><li><a href=\"c1.xhtml\">长章</a></li>"
                    "<li><a href=\"c2.xhtml\">短章</a></li></ol></nav>"));
    epub.addStored("OEBPS/c1.xhtml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
        "<head><title>长章</title></head><body>"
            + paragraphs + "</body></html>");
    epub.addStored("OEBPS/c2.xhtml", xhtmlPage("短章"));
    const QString path = folder + QStringLiteral("/键盘.epub");
    return epub.write(path) ? path : QString();
}

QString writePdf(const QString &folder)
{
    const QString path = folder + QStringLiteral("/长文.pdf");
    // Sixty pages leave plenty of room below for PageDown, even after the scrubber has been
    // pressed about a third of the way along.
    return generatedpdf::write(path, generatedpdf::textPages(60, QSizeF(612, 792), 30)) ? path
                                                                                        : QString();
}

// An item of that name that is on screen, popups included.
QQuickItem *shownItem(QQuickItem *root, const QString &objectName)
{
    // A hidden item hides its children as well, so the whole branch can be skipped. Visible does
    // not mean inside the window's bounds: an item scrolled out of sight can still be returned.
    if (!root || !root->isVisible())
        return nullptr;
    if (root->objectName() == objectName)
        return root;
    const QList<QQuickItem *> children = root->childItems();
    // Depth first, in child order: where several visible items share a name, the first one met
    // wins.
    for (QQuickItem *child : children) {
        if (QQuickItem *found = shownItem(child, objectName))
            return found;
    }
    return nullptr;
}

QQuickItem *shownItem(QQuickWindow &window, const QString &objectName)
{
    QQuickItem *root = window.contentItem();
    // Popups of Qt Quick Controls sit in an overlay of the window, not under the item that
    // declares them, so the search has to start from the topmost item to find a sheet's or a
    // menu's contents.
    while (root->parentItem())
        root = root->parentItem();
    return shownItem(root, objectName);
}

} // namespace

// Each reader in a window, driven by real key presses: PageDown moves the page whatever the
// user did last.
class ReaderKeysTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void pageDownMovesThePage_data();
    void pageDownMovesThePage();
    void epubKeysCrossChapterEnds();

private:
    void openReader(const QString &format);
    QObject *reader() const;
    QObject *controller() const;
    QQuickWindow *window() const { return qobject_cast<QQuickWindow *>(m_window.get()); }
    // What the page shows, between the bar and the scrubber.
    QImage page() const;
    bool pageSettled();
    QVariant evaluateInNavigator(const QString &script);

    // Not owned: the shared instance, set in initTestCase.
    AppTestEnvironment *m_env = nullptr;
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine so that it is destroyed first; objects made from QML must not
    // outlive their engine.
    std::unique_ptr<QObject> m_window;
    // Book ids by format name, the same "txt", "epub" and "pdf" that the test rows use.
    QHash<QString, QUuid> m_books;
};

// A failed check here makes Qt Test skip the test functions, so they can take it that each format
// has an imported book.
void ReaderKeysTest::initTestCase()
{
    m_env = &AppTestEnvironment::instance();
    ReaderSettings::useSharedStore(&m_env->defaults());
    m_engine = std::make_unique<QQmlEngine>();
    m_env->registerWith(*m_engine);
    const QString folder = m_env->root();
    const QHash<QString, QString> files = { { QStringLiteral("txt"), writeNovel(folder) },
        { QStringLiteral("epub"), writeEpub(folder) },
        { QStringLiteral("pdf"), writePdf(folder) } };
    for (auto it = files.begin(); it != files.end(); ++it) {
        QVERIFY2(!it.value().isEmpty(), qPrintable(it.key()));
        const QUuid id = m_env->importFile(it.value());
        QVERIFY2(!id.isNull(), qPrintable(it.key()));
        m_books.insert(it.key(), id);
    }
}

// Runs after each data row, passed or failed, so the next row starts with a new window and a new
// reader.
void ReaderKeysTest::cleanup()
{
    m_window.reset();
}

// Null until the Loader has finished making the reader. It is looked up afresh on each call, so no
// pointer from an earlier window is kept.
QObject *ReaderKeysTest::reader() const
{
    QObject *loader = m_window->property("loader").value<QObject *>();
    return loader ? loader->property("item").value<QObject *>() : nullptr;
}

QObject *ReaderKeysTest::controller() const
{
    QObject *item = reader();
    return item ? item->property("controller").value<QObject *>() : nullptr;
}

// Cuts 100 pixels off the top and the bottom of the grab: 900 by 700 becomes 900 by 500. Otherwise
// a moving scrubber or a highlighted bar button could pass for a moved page.
QImage ReaderKeysTest::page() const
{
    const QImage image = window()->grabWindow();
    return image.copy(0, 100, image.width(), image.height() - 200);
}

// Nothing on the page changes any more: transitions and loads are over.
bool ReaderKeysTest::pageSettled()
{
    // Two equal grabs 150 ms apart count as settled. After 30 unequal pairs, at least 4.5 seconds,
    // it gives up and returns false, so something that keeps changing on the page makes the
    // caller's check fail.
    QImage last = page();
    for (int tries = 0; tries < 30; ++tries) {
        QTest::qWait(150);
        const QImage now = page();
        if (now == last)
            return true;
        last = now;
    }
    return false;
}

// The checks in here return from this function alone, so a caller has to ask
// QTest::currentTestFailed() before it goes on; after a failure there may be no window or
// controller to use.
void ReaderKeysTest::openReader(const QString &format)
{
    QQmlComponent component(m_engine.get());
    // The component is built from the text, not from this address, which serves as the base for
    // relative names and appears in error messages.
    component.setData(hostQml, QUrl(QStringLiteral("qrc:/qt/qml/Quillmere/KeysTestHost.qml")));
    m_window.reset(component.create());
    QVERIFY2(m_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    // Parameters of a QML function without declared types are QVariants to the meta-object system,
    // so both arguments have to be passed as QVariant for the call to be matched.
    QMetaObject::invokeMethod(m_window.get(), "open", Q_ARG(QVariant, readerSource(format)),
        Q_ARG(QVariant, QVariant(uuidText(m_books.value(format)))));
    // Has to come first: the next check reads a property through this pointer on each try.
    QTRY_VERIFY(controller());
    // Reading (the PDF reader's Open is the same value).
    QTRY_COMPARE_WITH_TIMEOUT(controller()->property("contentState").toInt(), 2, 20000);
    if (format == QStringLiteral("txt")) {
        QTRY_VERIFY(shownItem(*window(), QStringLiteral("bookTextView")));
    } else if (format == QStringLiteral("pdf")) {
        QTRY_VERIFY(shownItem(*window(), QStringLiteral("pdfDocumentView")));
        QTRY_VERIFY(
            shownItem(*window(), QStringLiteral("pdfDocumentView"))->property("placed").toBool());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(shownItem(*window(), QStringLiteral("epubWebView")), 10000);
        QQuickItem *web = shownItem(*window(), QStringLiteral("epubWebView"));
        // The book's page runs no script of its own: what the keys do comes from the reader.
        QObject *settings = web->property("settings").value<QObject *>();
        QVERIFY(settings);
        settings->setProperty("javascriptEnabled", false);
        // The page was loaded with scripts allowed, so it is loaded again for the setting to
        // govern it. The opening counts as done only when loading has stopped and progress stands
        // at 100.
        QMetaObject::invokeMethod(web, "reload");
        QTRY_VERIFY_WITH_TIMEOUT(
            !web->property("loading").toBool() && web->property("loadProgress").toInt() == 100,
            20000);
    }
    QVERIFY(pageSettled());
}

void ReaderKeysTest::pageDownMovesThePage_data()
{
    QTest::addColumn<QString>("format");
    // What the user did before pressing PageDown: "open" nothing; "sheet" pressed the bar
    // button and closed the sheet it opened; "scrubber" dragged the scrubber; "menu" opened
    // the named menu and closed it with Escape.
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("flag");
    // "escape", "button" (the sheet's 完成) or "choice" (its first row chosen).
    QTest::addColumn<QString>("close");

    // `name` goes into the row's tag, `button` is the object name of the bar button, and `flag` is
    // the controller's property that is true while the sheet is open.
    struct Sheet
    {
        const char *name;
        const char *button;
        const char *flag;
    };
    const QList<std::pair<QString, QList<Sheet>>> readers = {
        { QStringLiteral("txt"),
            { { "目录", "tocButton", "showTOC" }, { "书签", "bookmarksButton", "showBookmarks" },
                { "搜索", "searchButton", "showSearch" }, { "笔记", "notesButton", "showNotes" },
                { "阅读设置", "settingsButton", "showSettings" } } },
        { QStringLiteral("epub"),
            { { "目录", "epubContentsButton", "showTOC" },
                { "书签", "epubBookmarksButton", "showBookmarks" },
                { "搜索", "epubSearchButton", "showSearch" },
                { "笔记", "epubNotesButton", "showNotes" },
                { "阅读设置", "epubSettingsButton", "showSettings" } } },
        { QStringLiteral("pdf"),
            { { "目录", "tocButton", "showTOC" }, { "书签", "bookmarksButton", "showBookmarks" },
                { "搜索", "searchButton", "showSearch" },
                { "笔记", "notesButton", "showNotes" } } },
    };
    // The txt and epub readers get 14 rows each: one just opened, five sheets closed in two ways,
    // one chosen chapter, the scrubber and the selection menu. The pdf reader, with four sheets
    // and no chapter row, gets 11 here and the page menu below, which makes 40 in all.
    for (const auto &[format, sheets] : readers) {
        const QByteArray tag = format.toUtf8();
        QTest::newRow(tag + " just opened") << format << "open"
                                            << ""
                                            << ""
                                            << "";
        for (const Sheet &sheet : sheets) {
            for (const char *close : { "escape", "button" }) {
                QTest::newRow(tag + " after " + sheet.name + " closed by " + close)
                    << format << "sheet" << sheet.button << sheet.flag << close;
            }
        }
        if (format != QStringLiteral("pdf")) {
            // Takes the button from the first sheet but names the flag outright, so 目录 has to stay
            // first in each list.
            QTest::newRow(tag + " after a chapter chosen in 目录")
                << format << "sheet" << sheets.first().button << "showTOC"
                << "choice";
        }
        QTest::newRow(tag + " after the scrubber") << format << "scrubber"
                                                   << ""
                                                   << ""
                                                   << "";
        // For the "menu" rows the `button` column carries the object name of the menu itself;
        // `flag` and `close` stay empty.
        const QString menu = format == QStringLiteral("epub") ? QStringLiteral("epubSelectionMenu")
                                                              : QStringLiteral("selectionMenu");
        QTest::newRow(tag + " after the selection menu") << format << "menu" << menu << ""
                                                         << "";
    }
    QTest::newRow("pdf after the page menu") << "pdf"
                                             << "menu"
                                             << "pageMenu"
                                             << ""
                                             << "";
}

void ReaderKeysTest::pageDownMovesThePage()
{
    QFETCH(QString, format);
    QFETCH(QString, action);
    QFETCH(QString, button);
    QFETCH(QString, flag);
    QFETCH(QString, close);

    openReader(format);
    if (QTest::currentTestFailed())
        return;

    if (action == QStringLiteral("sheet")) {
        QQuickItem *target = shownItem(*window(), button);
        QVERIFY2(target, qPrintable(button));
        ViewProbe::click(*window(), target);
        QTRY_VERIFY(controller()->property(flag.toUtf8()).toBool());
        // The flag turns true as soon as the sheet is asked for. The pause gives it time to come
        // to rest, so that the click or key that follows meets it in its final place.
        QTest::qWait(400);
        if (close == QStringLiteral("escape")) {
            QTest::keyClick(window(), Qt::Key_Escape);
        } else if (close == QStringLiteral("choice")) {
            QTRY_VERIFY(shownItem(*window(), QStringLiteral("contentsRow_0")));
            ViewProbe::click(*window(), shownItem(*window(), QStringLiteral("contentsRow_0")));
        } else {
            QQuickItem *done = shownItem(*window(), QStringLiteral("sheetConfirmButton"));
            QVERIFY(done);
            ViewProbe::click(*window(), done);
        }
        // An unknown property name also reads as false here; the wait for true above is what would
        // catch a misspelt flag.
        QTRY_VERIFY(!controller()->property(flag.toUtf8()).toBool());
        // Away from the bar, as a reader's hand goes back to the page.
        QTest::mouseMove(window(), QPoint(450, 400));
    } else if (action == QStringLiteral("scrubber")) {
        QQuickItem *slider = shownItem(*window(), QStringLiteral("scrubberSlider"));
        QVERIFY(slider);
        // Three tenths along the track at mid-height, in window coordinates. On a slider 600 wide
        // the press lands 180 from its left edge and the release at 186; the move in between makes
        // it a drag.
        const QPoint at
            = slider->mapToScene(QPointF(slider->width() * 0.3, slider->height() / 2)).toPoint();
        QTest::mousePress(window(), Qt::LeftButton, {}, at);
        QTest::mouseMove(window(), at + QPoint(6, 0));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, at + QPoint(6, 0));
        QTest::mouseMove(window(), QPoint(450, 400));
    } else if (action == QStringLiteral("menu")) {
        // shownItem would miss the menu, because a closed menu has no visible item. This looks up
        // the object itself, which also gives access to its properties.
        QObject *menu = ViewProbe::object(*window(), button);
        QVERIFY2(menu, qPrintable(button));
        if (button == QStringLiteral("pageMenu")) {
            ViewProbe::click(*window(), shownItem(*window(), QStringLiteral("pageMenuButton")));
        } else {
            // The selection menu is given one entry and opened directly, so the row needs no
            // selected text.
            menu->setProperty("entries",
                QVariantList{ QVariantMap{ { QStringLiteral("action"), QStringLiteral("copy") },
                    { QStringLiteral("title"), QStringLiteral("拷贝") },
                    { QStringLiteral("icon"), QStringLiteral("copy") } } });
            QMetaObject::invokeMethod(menu, "open");
        }
        // A Qt Quick Controls popup is `opened` once its enter transition is over, and stays
        // `visible` until its exit transition has ended. Waiting on these two keeps Escape from
        // arriving early and the menu from lingering in the grab.
        QTRY_VERIFY(menu->property("opened").toBool());
        QTest::qWait(200);
        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_VERIFY(!menu->property("visible").toBool());
    }
    QVERIFY(pageSettled());

    // Taken only after the page is still: a sheet or menu still fading out would make the next
    // grab differ without the key having done anything.
    const QImage before = page();
    QTest::keyClick(window(), Qt::Key_PageDown);
    QTRY_VERIFY_WITH_TIMEOUT(page() != before, 3000);
    QVERIFY(pageSettled());
    // The row's tag becomes the picture's name, with spaces turned to hyphens: "txt just opened"
    // gives "keys-txt-just-opened".
    ViewProbe::grab(*window(),
        QStringLiteral("keys-") + QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-'));
}

QVariant ReaderKeysTest::evaluateInNavigator(const QString &script)
{
    QQuickItem *web = shownItem(*window(), QStringLiteral("epubWebView"));
    // The script answers asynchronously. The count is noted before the call and the wait is for a
    // higher one, because the result may equal the last one and would not show by itself that an
    // answer has come.
    const int before = m_window->property("answers").toInt();
    QMetaObject::invokeMethod(m_window.get(), "evaluateInNavigator",
        Q_ARG(QVariant, QVariant::fromValue<QObject *>(web)), Q_ARG(QVariant, script));
    if (!QTest::qWaitFor([&] { return m_window->property("answers").toInt() > before; }, 10000))
        return QStringLiteral("no answer");
    return m_window->property("result");
}

// The keys move through the chapter as the wheel does, and past its ends on to the next or the
// previous one, with the book's own scripts off.
void ReaderKeysTest::epubKeysCrossChapterEnds()
{
    openReader(QStringLiteral("epub"));
    if (QTest::currentTestFailed())
        return;
    const QString offset = QStringLiteral("document.scrollingElement.scrollTop");
    // The greatest offset the page can scroll to: a document 5000 tall in a view of 600 ends at
    // 4400.
    const QString end = QStringLiteral(
        "document.scrollingElement.scrollHeight - document.scrollingElement.clientHeight");
    // From the chapter's top, wherever the last reading left it.
    QTest::keyClick(window(), Qt::Key_Home);
    QTRY_COMPARE(evaluateInNavigator(offset).toDouble(), 0.0);
    QCOMPARE(controller()->property("resourceIndex").toInt(), 0);
    // Taken from the page itself, since the expected steps depend on the height the reader leaves
    // for the text. The check below rules out a page that has not been laid out yet.
    const double height
        = evaluateInNavigator(QStringLiteral("document.scrollingElement.clientHeight")).toDouble();
    QVERIFY(height > 100);

    // A screen less a tenth, a line, back, the end and the start.
    QTest::keyClick(window(), Qt::Key_PageDown);
    // With a height of 600 PageDown should land on 540. The tolerance of 1 allows for offsets that
    // are not whole numbers.
    QTRY_VERIFY(qAbs(evaluateInNavigator(offset).toDouble() - std::floor(height * 0.9)) <= 1);
    QTest::keyClick(window(), Qt::Key_Down);
    // A line is 40, so the same example now stands at 580.
    QTRY_VERIFY(qAbs(evaluateInNavigator(offset).toDouble() - std::floor(height * 0.9) - 40) <= 1);
    // Up and Shift+Space undo the two steps, 580 to 540 to 0; only the final offset is checked.
    QTest::keyClick(window(), Qt::Key_Up);
    QTest::keyClick(window(), Qt::Key_Space, Qt::ShiftModifier);
    QTRY_COMPARE(evaluateInNavigator(offset).toDouble(), 0.0);
    QTest::keyClick(window(), Qt::Key_End);
    QTRY_COMPARE(evaluateInNavigator(offset).toDouble(), evaluateInNavigator(end).toDouble());
    // End stops at the chapter's last screen; it takes one more PageDown from there to leave the
    // chapter.
    QCOMPARE(controller()->property("resourceIndex").toInt(), 0);

    // At the end, PageDown goes on to the next chapter, from its top.
    QTest::keyClick(window(), Qt::Key_PageDown);
    QTRY_COMPARE_WITH_TIMEOUT(controller()->property("resourceIndex").toInt(), 1, 10000);
    // The index is the controller's word for where it is. The title comes from the document in the
    // web view and shows that the chapter has really been loaded.
    QTRY_COMPARE(
        evaluateInNavigator(QStringLiteral("document.title")).toString(), QStringLiteral("短章"));
    QVERIFY(pageSettled());
    ViewProbe::grab(*window(), QStringLiteral("keys-epub-next-chapter"));
    // At its start, PageUp goes back to the end of the one before.
    QTest::keyClick(window(), Qt::Key_PageUp);
    QTRY_COMPARE_WITH_TIMEOUT(controller()->property("resourceIndex").toInt(), 0, 10000);
    QTRY_COMPARE(
        evaluateInNavigator(QStringLiteral("document.title")).toString(), QStringLiteral("长章"));
    // Checked before the comparison with the end: on a page not yet laid out both values could be
    // 0, and the two would agree without the chapter having been entered from its end.
    QTRY_VERIFY(evaluateInNavigator(offset).toDouble() > 0);
    QTRY_COMPARE(evaluateInNavigator(offset).toDouble(), evaluateInNavigator(end).toDouble());
    QTest::keyClick(window(), Qt::Key_Home);
    QTRY_COMPARE(evaluateInNavigator(offset).toDouble(), 0.0);
}

int main(int argc, char *argv[])
{
    // As the program does: the engine and the scheme before the application object.
    prepareEpubWebEngine();
    // The main function is written out because QTEST_MAIN would create the application first and
    // leave no place for the preparation above.
    QGuiApplication app(argc, argv);
    ReaderKeysTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_readerkeys.moc"
