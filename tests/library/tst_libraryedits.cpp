/*
 * Tests how edits to a BookLibrary reach its index, backup and book files, and what is left when a
 * file operation fails. A typical test writes a seeded index into a fresh LibraryFolder, opens the
 * library, arms a fault if it needs one, runs the edit, and then compares the records in memory
 * with the files on disk. Faults are armed after opening, so that loading itself succeeds. The
 * file system object also counts calls, which shows whether an edit wrote or removed anything.
 */
#include "LibraryFixture.h"

#include "FileSystemError.h"
#include "UuidText.h"

#include <QTest>

#include <cmath>
#include <functional>
#include <limits>

using namespace quillmere;
using Op = FaultyFileSystem::Op;

using Edit = std::function<void(BookLibrary &)>;
using Change = std::function<void(QList<Book> &)>;
// Registers the function types with Qt's meta-type system, so that addColumn and QFETCH can carry
// them in test rows.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(Change)

namespace {

const QUuid textID = *parseUuidText(QStringLiteral("11111111-1111-4111-8111-111111111111"));
const QUuid pdfID = *parseUuidText(QStringLiteral("22222222-2222-4222-8222-222222222222"));
// Belongs to no seeded book, so edits aimed at it exercise the unknown book case.
const QUuid absentID = *parseUuidText(QStringLiteral("33333333-3333-4333-8333-333333333333"));
const QUuid markA = *parseUuidText(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000001"));
const QUuid markB = *parseUuidText(QStringLiteral("AAAAAAAA-0000-4000-8000-000000000002"));
const QUuid noteA = *parseUuidText(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000001"));
const QUuid noteB = *parseUuidText(QStringLiteral("BBBBBBBB-0000-4000-8000-000000000002"));
// Not used in the seed, so a bookmark or note with this identifier counts as new.
const QUuid fresh = *parseUuidText(QStringLiteral("CCCCCCCC-0000-4000-8000-000000000001"));

// Everything except the identifier and title is fixed, so two calls with the same arguments build
// equal bookmarks and expected lists can be written out by hand.
Bookmark bookmark(const QUuid &id, const QString &title)
{
    return Bookmark(id, Date(1000), title, 0.25, 3, std::nullopt);
}

ReadingNote note(const QUuid &id, const QString &text)
{
    return ReadingNote({ .id = id,
        .createdAt = Date(2000),
        .quote = QStringLiteral("引文"),
        .note = text,
        .progress = 0.5,
        .textRangeLocation = 10,
        .textRangeLength = 4 });
}

// A text book with a bookmark stored twice under one identifier, and a PDF without extras.
QList<Book> seed()
{
    // The optional fields are filled in so that an edit which wrongly resets one of them shows up
    // in the comparison. The PDF leaves them unset for the opposite case.
    Book text = makeBook(QStringLiteral("三体"), BookFormat::txt, textID);
    text.author = QStringLiteral("刘慈欣");
    text.location = 5;
    text.totalLocations = 10;
    text.epubLocator = QStringLiteral("loc");
    text.textEncoding = TextEncoding::gb18030;
    text.bookmarks = { bookmark(markA, QStringLiteral("一")), bookmark(markB, QStringLiteral("二")),
        bookmark(markA, QStringLiteral("一again")) };
    text.notes = { note(noteA, QStringLiteral("甲")), note(noteB, QStringLiteral("乙")) };
    Book pdf = makeBook(QStringLiteral("围城"), BookFormat::pdf, pdfID);
    return { text, pdf };
}

// Relies on the order in seed(): the text book comes first and the PDF second. The reference
// points into the list passed in, so assigning through it changes that list and not a copy of the
// book.
Book &text(QList<Book> &books)
{
    return books[0];
}

Book &pdf(QList<Book> &books)
{
    return books[1];
}

} // namespace

// Qt Test runs the private slots; one whose name ends in _data fills the table for the slot named
// without that ending. Tests build their own LibraryFolder, so no state passes between them.
class LibraryEditsTest : public QObject
{
    Q_OBJECT

private slots:
    void writesOnlyWhenSomethingChanges_data();
    void writesOnlyWhenSomethingChanges();
    void failedEditRestoresRecord();

    void deleteRemovesCopyAndCover();
    void failedDeleteKeepsBookAndFiles();
    void deleteNeverLeavesBooksFolder();

    void metadataCover_data();
    void metadataCover();
    void metadataCoverWriteFailure();
    void metadataSaveFailure_data();
    void metadataSaveFailure();

    void cleanupRemovesOnlyStrayFiles();
    void cleanupRemovesNothingAfterUnusualLoads_data();
    void cleanupRemovesNothingAfterUnusualLoads();
    void cleanupSkipsWhatCannotBeRemoved();
};

// Describes an edit twice per row: as a call on the library and as the same change made directly
// to the seeded list. The writes column says whether the edit must save the index.
void LibraryEditsTest::writesOnlyWhenSomethingChanges_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("writes");
    QTest::addColumn<Change>("change");

    // Takes the flag before the two functions for readability, but streams the values in the order
    // of the columns above, which Qt Test requires.
    const auto row = [](const char *name, bool writes, Edit edit, Change change) {
        QTest::newRow(name) << edit << writes << change;
    };
    // Expected change for edits that leave the records alone. It does not imply that no save
    // happens, as some rows pair it with writes set to true.
    const Change nothing = [](QList<Book> &) {};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    row(
        "markOpened", true, [](BookLibrary &l) { l.markOpened(textID, Date(5)); },
        [](QList<Book> &b) { text(b).lastOpenedAt = Date(5); });
    row(
        "markOpened unknown book", false, [](BookLibrary &l) { l.markOpened(absentID, Date(5)); },
        nothing);

    // Progress is clamped to the range 0 to 1, so 1.7 is stored as 1.0 and, in the next row, -0.2
    // as 0.
    row(
        "progress above 1", true, [](BookLibrary &l) { l.updateProgress(textID, 1.7); },
        [](QList<Book> &b) { text(b).progress = 1.0; });
    row(
        "progress below 0", true, [](BookLibrary &l) { l.updateProgress(textID, -0.2); },
        [](QList<Book> &b) { text(b).progress = 0; });
    // NaN must not reach the record: the PDF keeps the progress it was seeded with, yet the index
    // is still saved.
    row(
        "progress not a number", true, [=](BookLibrary &l) { l.updateProgress(pdfID, nan); },
        nothing);
    // Infinity ends as 0, not as the 1.0 that clamping gives for 1.7, so values that are not
    // finite need handling before the clamp.
    row(
        "progress infinite", true, [=](BookLibrary &l) { l.updateProgress(textID, inf); },
        [](QList<Book> &b) { text(b).progress = 0; });
    // Arguments left out mean "keep": location 5, total 10 and the locator "loc" from the seed
    // must survive.
    row(
        "progress alone keeps the rest", true,
        [](BookLibrary &l) { l.updateProgress(textID, 0.4); },
        [](QList<Book> &b) { text(b).progress = 0.4; });
    // Negative counts are raised to 0, so -3 and -1 are both stored as 0 rather than rejected.
    row(
        "negative location and total", true,
        [](BookLibrary &l) { l.updateProgress(pdfID, 0.5, -3, -1); },
        [](QList<Book> &b) {
            pdf(b).progress = 0.5;
            pdf(b).location = 0;
            pdf(b).totalLocations = 0;
        });
    row(
        "all arguments", true,
        [](BookLibrary &l) { l.updateProgress(textID, 0.9, 7, 70, QStringLiteral("new")); },
        [](QList<Book> &b) {
            text(b).progress = 0.9;
            text(b).location = 7;
            text(b).totalLocations = 70;
            text(b).epubLocator = QStringLiteral("new");
        });
    // Progress updates save without comparing old and new values, unlike title and encoding
    // updates, which skip the save when nothing differs.
    row(
        "same progress still writes", true, [](BookLibrary &l) { l.updateProgress(pdfID, 0); },
        nothing);
    row(
        "progress unknown book", false, [](BookLibrary &l) { l.updateProgress(absentID, 0.5); },
        nothing);

    row(
        "add bookmark", true,
        [](BookLibrary &l) { l.addBookmark(bookmark(fresh, QStringLiteral("新")), textID); },
        [](QList<Book> &b) { text(b).bookmarks.append(bookmark(fresh, QStringLiteral("新"))); });
    // Identity is decided by the identifier alone: the title differs here, yet the stored bookmark
    // wins and nothing is written.
    row(
        "add bookmark already stored", false,
        [](BookLibrary &l) { l.addBookmark(bookmark(markB, QStringLiteral("别的")), textID); },
        nothing);
    row(
        "add bookmark unknown book", false,
        [](BookLibrary &l) { l.addBookmark(bookmark(fresh, QStringLiteral("新")), absentID); },
        nothing);
    // The seed holds markA, markB, markA. Removing markA must take out both copies and leave
    // markB, so stopping at the first match would fail.
    row(
        "remove bookmark removes every copy", true,
        [](BookLibrary &l) { l.removeBookmark(markA, textID); },
        [](QList<Book> &b) { text(b).bookmarks = { bookmark(markB, QStringLiteral("二")) }; });
    row(
        "remove bookmark not stored", false,
        [](BookLibrary &l) { l.removeBookmark(fresh, textID); }, nothing);

    row(
        "add note", true,
        [](BookLibrary &l) { l.addNote(note(fresh, QStringLiteral("丙")), pdfID); },
        [](QList<Book> &b) { pdf(b).notes.append(note(fresh, QStringLiteral("丙"))); });
    row(
        "add note already stored", false,
        [](BookLibrary &l) { l.addNote(note(noteA, QStringLiteral("丙")), textID); }, nothing);
    row(
        "remove note", true, [](BookLibrary &l) { l.removeNote(noteA, textID); },
        [](QList<Book> &b) { text(b).notes.removeFirst(); });
    // The note exists, but in the other book. Removal looks only inside the book it is given.
    row(
        "remove note not stored", false, [](BookLibrary &l) { l.removeNote(noteA, pdfID); },
        nothing);
    // The changed note stays at position 0, so an update done as remove and append would fail the
    // comparison.
    row(
        "update note in place", true,
        [](BookLibrary &l) { l.updateNote(note(noteA, QStringLiteral("改")), textID); },
        [](QList<Book> &b) { text(b).notes[0] = note(noteA, QStringLiteral("改")); });
    row(
        "update note not stored", false,
        [](BookLibrary &l) { l.updateNote(note(fresh, QStringLiteral("改")), textID); }, nothing);

    row(
        "title trimmed", true,
        [](BookLibrary &l) { l.updateTitle(textID, QStringLiteral("  黑暗森林\n")); },
        [](QList<Book> &b) { text(b).title = QStringLiteral("黑暗森林"); });
    // Contains a space, a tab and U+3000, the ideographic space. After trimming nothing is left,
    // and an empty title is ignored instead of stored.
    row(
        "title only spaces", false,
        [](BookLibrary &l) { l.updateTitle(textID, QStringLiteral(" \t\u3000 ")); }, nothing);
    // The comparison with the stored title comes after trimming, so spaces around an unchanged
    // title cause no save.
    row(
        "title equal after trimming", false,
        [](BookLibrary &l) { l.updateTitle(textID, QStringLiteral(" 三体 ")); }, nothing);
    row(
        "title unknown book", false,
        [](BookLibrary &l) { l.updateTitle(absentID, QStringLiteral("x")); }, nothing);

    row(
        "encoding changed", true,
        [](BookLibrary &l) { l.updateTextEncoding(textID, TextEncoding::utf8); },
        [](QList<Book> &b) { text(b).textEncoding = TextEncoding::utf8; });
    // An absent encoding stands for automatic detection, so passing nullopt clears the stored
    // gb18030 instead of leaving it alone.
    row(
        "encoding back to automatic", true,
        [](BookLibrary &l) { l.updateTextEncoding(textID, std::nullopt); },
        [](QList<Book> &b) { text(b).textEncoding = std::nullopt; });
    row(
        "encoding same", false,
        [](BookLibrary &l) { l.updateTextEncoding(textID, TextEncoding::gb18030); }, nothing);
    row(
        "encoding both automatic", false,
        [](BookLibrary &l) { l.updateTextEncoding(pdfID, std::nullopt); }, nothing);
    // The book's format is not consulted: an encoding is stored for a PDF too.
    row(
        "encoding on a PDF is stored", true,
        [](BookLibrary &l) { l.updateTextEncoding(pdfID, TextEncoding::big5); },
        [](QList<Book> &b) { pdf(b).textEncoding = TextEncoding::big5; });

    // Title and author are both trimmed before they are stored. The final false leaves
    // metadataUpdatedAt as it was.
    row(
        "metadata title and author", true,
        [](BookLibrary &l) {
            l.updateMetadata(pdfID, QStringLiteral(" 围城（新版）"), QStringLiteral(" 钱锺书 "),
                std::nullopt, false);
        },
        [](QList<Book> &b) {
            pdf(b).title = QStringLiteral("围城（新版）");
            pdf(b).author = QStringLiteral("钱锺书");
        });
    // Blank values differ by field: a blank title is ignored, since a book keeps a title, while an
    // empty author clears the stored one. A nullopt author, as in the next row, means no change.
    row(
        "metadata empty title kept, empty author cleared", true,
        [](BookLibrary &l) {
            l.updateMetadata(textID, QStringLiteral("  "), QString(), std::nullopt, false);
        },
        [](QList<Book> &b) { text(b).author = std::nullopt; });
    // The final true stamps metadataUpdatedAt. The exact value 800000000.5 can match only if the
    // library opened by the fixture reads its time from a fixed clock.
    row(
        "metadata absent author kept, marked scanned", true,
        [](BookLibrary &l) { l.updateMetadata(textID, std::nullopt, std::nullopt, {}, true); },
        [](QList<Book> &b) { text(b).metadataUpdatedAt = Date(800000000.5); });
    // A known book is saved even when no field was supplied, so callers cannot use this call as a
    // free no-op.
    row(
        "metadata with nothing still writes", true,
        [](BookLibrary &l) { l.updateMetadata(pdfID, std::nullopt, std::nullopt, {}, false); },
        nothing);
    row(
        "metadata unknown book", false,
        [](BookLibrary &l) { l.updateMetadata(absentID, QStringLiteral("x"), {}, {}, true); },
        nothing);

    row(
        "delete unknown book", false, [](BookLibrary &l) { l.deleteBook(absentID); }, nothing);
    // Update replaces an existing record and does not insert: a book with an unknown identifier
    // must not appear in the list.
    row(
        "update unknown book", false,
        [](BookLibrary &l) { l.update(makeBook(QStringLiteral("x"), BookFormat::txt, absentID)); },
        nothing);
}

// Runs one edit on a freshly opened library and checks four things: the records in memory, the
// number of index writes, the index bytes, and the backup bytes.
void LibraryEditsTest::writesOnlyWhenSomethingChanges()
{
    QFETCH(Edit, edit);
    QFETCH(bool, writes);
    QFETCH(Change, change);

    LibraryFolder folder;
    // The index is in place before the library opens. The write count below is a total for the
    // whole test, so loading a valid index must not write it again.
    writeBytes(folder.index(), Book::encodeList(seed()));
    const auto library = folder.open();
    const QByteArray before = readBytes(folder.index());

    edit(*library);

    QList<Book> expected = seed();
    change(expected);
    // NaN never equals itself, so compare the stored form.
    QCOMPARE(Book::encodeList(library->books()), Book::encodeList(expected));
    QCOMPARE(folder.fileSystem->calls(Op::write, QStringLiteral("library.json")), writes ? 1 : 0);
    QCOMPARE(readBytes(folder.index()), writes ? Book::encodeList(expected) : before);
    // A save must leave the previous index as the backup. Without a save no backup may appear, and
    // "<missing>" is what readBytes gives for an absent file.
    QCOMPARE(readBytes(folder.backup()), writes ? before : QByteArray("<missing>"));
}

// Runs several edits in turn on one library while index writes fail. A change that was not rolled
// back would also spoil the comparisons for the edits after it.
void LibraryEditsTest::failedEditRestoresRecord()
{
    LibraryFolder folder;
    writeBytes(folder.index(), Book::encodeList(seed()));
    const auto library = folder.open();
    folder.fileSystem->failOn(Op::write, QStringLiteral("library.json"));
    const QByteArray before = readBytes(folder.index());

    const QList<Edit> edits = {
        [](BookLibrary &l) { l.markOpened(textID, Date(9)); },
        [](BookLibrary &l) { l.updateProgress(textID, 0.3, 1, 2, QStringLiteral("l")); },
        [](BookLibrary &l) { l.addBookmark(bookmark(fresh, QStringLiteral("x")), textID); },
        [](BookLibrary &l) { l.removeNote(noteB, textID); },
        [](BookLibrary &l) { l.updateTitle(pdfID, QStringLiteral("新")); },
        [](BookLibrary &l) { l.updateMetadata(pdfID, QStringLiteral("新"), {}, {}, true); },
    };
    for (const Edit &edit : edits) {
        // The failure must reach the caller as persistenceFailed, with the list in memory equal to
        // the seed again and the index bytes untouched.
        const auto error = libraryErrorOf([&] { edit(*library); });
        QVERIFY(error);
        QCOMPARE(error->kind(), BookLibraryError::Kind::persistenceFailed);
        QCOMPARE(library->books(), seed());
        QCOMPARE(readBytes(folder.index()), before);
    }
}

void LibraryEditsTest::deleteRemovesCopyAndCover()
{
    LibraryFolder folder;
    QList<Book> books = seed();
    pdf(books).coverFileName = uuidText(pdfID) + QStringLiteral("-cover.jpg");
    writeBytes(folder.index(), Book::encodeList(books));
    writeBytes(folder.bookFile(text(books).fileName), "t");
    writeBytes(folder.bookFile(pdf(books).fileName), "p");
    writeBytes(folder.bookFile(*pdf(books).coverFileName), "jpg");

    const auto library = folder.open();
    library->deleteBook(pdfID);
    QCOMPARE(library->books().size(), 1);
    QCOMPARE(library->books().first().id(), textID);
    QVERIFY(!fileExists(folder.bookFile(pdf(books).fileName)));
    QVERIFY(!fileExists(folder.bookFile(*pdf(books).coverFileName)));
    // The other book's file must survive, which shows that the removal is limited to the names in
    // the deleted record.
    QVERIFY(fileExists(folder.bookFile(text(books).fileName)));
}

// The index is saved before any file is removed. In the other order, a failed save would leave a
// record whose book file is already gone.
void LibraryEditsTest::failedDeleteKeepsBookAndFiles()
{
    LibraryFolder folder;
    const QList<Book> books = seed();
    writeBytes(folder.index(), Book::encodeList(books));
    writeBytes(folder.bookFile(books.at(0).fileName), "t");
    const auto library = folder.open();
    folder.fileSystem->failOn(Op::write, QStringLiteral("library.json"));

    const auto error = libraryErrorOf([&] { library->deleteBook(textID); });
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::persistenceFailed);
    QCOMPARE(library->books(), books);
    QVERIFY(fileExists(folder.bookFile(books.at(0).fileName)));
    // Counting remove calls is stricter than looking for the file, as it also catches attempts
    // that had no effect.
    QCOMPARE(folder.fileSystem->calls(Op::remove), 0);
}

void LibraryEditsTest::deleteNeverLeavesBooksFolder()
{
    LibraryFolder folder;
    QList<Book> books = seed();
    // The three names try different ways out of the Books folder: one level up, two levels up, and
    // an absolute path.
    text(books).fileName = QStringLiteral("../x");
    text(books).coverFileName = QStringLiteral("../../cover.jpg");
    pdf(books).fileName = folder.outside() + QStringLiteral("/absolute.pdf");
    writeBytes(folder.index(), Book::encodeList(books));
    writeBytes(folder.root() + QStringLiteral("/x"), "outside");
    writeBytes(folder.outside() + QStringLiteral("/cover.jpg"), "outside");
    writeBytes(folder.outside() + QStringLiteral("/absolute.pdf"), "outside");

    const auto library = folder.open();
    // Names that lead outside give no path at all, for the book file as well as the cover.
    QCOMPARE(library->fileURL(text(books)), std::nullopt);
    QCOMPARE(library->coverURL(text(books)), std::nullopt);
    library->deleteBook(textID);
    library->deleteBook(pdfID);
    // The records still go. A bad file name prevents the file removal, not the deletion of the
    // book from the list.
    QVERIFY(library->books().isEmpty());
    QCOMPARE(folder.fileSystem->calls(Op::remove), 0);
    QVERIFY(fileExists(folder.root() + QStringLiteral("/x")));
    QVERIFY(fileExists(folder.outside() + QStringLiteral("/cover.jpg")));
    QVERIFY(fileExists(folder.outside() + QStringLiteral("/absolute.pdf")));
}

void LibraryEditsTest::metadataCover_data()
{
    QTest::addColumn<QString>("previousCover");
    QTest::addColumn<bool>("giveBytes");
    QTest::addColumn<bool>("previousRemains");

    const QString own = uuidText(pdfID) + QStringLiteral("-cover.jpg");
    // previousRemains has no effect here or in the next row: the test checks the old file only if
    // there was one and its name differs from the new cover's.
    QTest::newRow("first cover") << QString() << true << false;
    QTest::newRow("same name replaced") << own << true << true;
    // The old cover has another name, so the new image does not overwrite it and it must be
    // removed separately.
    QTest::newRow("other name removed after the save") << "old.jpg" << true << false;
    QTest::newRow("name leaving the folder is never removed") << "../old.jpg" << true << true;
    QTest::newRow("no bytes keep the cover") << "old.jpg" << false << true;
}

void LibraryEditsTest::metadataCover()
{
    QFETCH(QString, previousCover);
    QFETCH(bool, giveBytes);
    QFETCH(bool, previousRemains);

    LibraryFolder folder;
    QList<Book> books = seed();
    if (!previousCover.isEmpty()) {
        pdf(books).coverFileName = previousCover;
        // The Books folder has to exist first, because a path such as Books/../old.jpg cannot be
        // resolved through a missing folder.
        QVERIFY(QDir().mkpath(folder.books()));
        writeBytes(QDir(folder.books()).filePath(previousCover), "old image");
    }
    writeBytes(folder.index(), Book::encodeList(books));
    const auto library = folder.open();

    const std::optional<QByteArray> bytes
        = giveBytes ? std::optional<QByteArray>("\xff\xd8 new image") : std::nullopt;
    library->updateMetadata(pdfID, std::nullopt, std::nullopt, bytes, false);

    const Book stored = *library->book(pdfID);
    const QString own = uuidText(pdfID) + QStringLiteral("-cover.jpg");
    if (giveBytes) {
        // The cover name is built from the book's identifier, whatever the previous cover was
        // called, so a book's later covers replace the same file.
        QCOMPARE(stored.coverFileName, own);
        QCOMPARE(readBytes(folder.bookFile(own)), *bytes);
        QCOMPARE(library->coverURL(stored), folder.bookFile(own));
    } else {
        QCOMPARE(stored.coverFileName, previousCover);
    }
    if (!previousCover.isEmpty() && previousCover != own) {
        const QString previousPath = QDir(folder.books()).filePath(previousCover);
        QCOMPARE(fileExists(previousPath), previousRemains);
    }
}

// Lets the cover image fail while the index could still be saved. The error kind is then
// copyFailed, and the new title and the scan stamp must not be kept either.
void LibraryEditsTest::metadataCoverWriteFailure()
{
    LibraryFolder folder;
    writeBytes(folder.index(), Book::encodeList(seed()));
    const auto library = folder.open();
    folder.fileSystem->failOn(Op::write, QStringLiteral("-cover.jpg"));
    const QByteArray before = readBytes(folder.index());

    const auto error = libraryErrorOf([&] {
        library->updateMetadata(pdfID, QStringLiteral("新题"), {}, QByteArray("jpg"), true);
    });
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::copyFailed);
    QVERIFY(error->localizedDescription().startsWith(QStringLiteral("复制文件失败：")));
    QCOMPARE(library->books(), seed());
    QCOMPARE(readBytes(folder.index()), before);
}

void LibraryEditsTest::metadataSaveFailure_data()
{
    QTest::addColumn<bool>("hadCover");
    QTest::newRow("new cover removed again") << false;
    QTest::newRow("cover of the same name stays replaced") << true;
}

// The cover is written before the index, so when the index save fails the new image is already on
// disk and the outcome depends on whether the restored record names that file.
void LibraryEditsTest::metadataSaveFailure()
{
    QFETCH(bool, hadCover);
    LibraryFolder folder;
    QList<Book> books = seed();
    const QString own = uuidText(pdfID) + QStringLiteral("-cover.jpg");
    if (hadCover) {
        pdf(books).coverFileName = own;
        writeBytes(folder.bookFile(own), "old image");
    }
    writeBytes(folder.index(), Book::encodeList(books));
    const auto library = folder.open();
    folder.fileSystem->failOn(Op::write, QStringLiteral("library.json"));

    const auto error = libraryErrorOf(
        [&] { library->updateMetadata(pdfID, std::nullopt, {}, QByteArray("new image"), true); });
    QVERIFY(error);
    QCOMPARE(error->kind(), BookLibraryError::Kind::persistenceFailed);
    QCOMPARE(library->books(), books);
    // With an earlier cover of the same name, the old image is already overwritten; the file stays
    // because the record still refers to it. Without one, no record names the new file, so it must
    // be removed again.
    if (hadCover)
        QCOMPARE(readBytes(folder.bookFile(own)), QByteArray("new image"));
    else
        QVERIFY(!fileExists(folder.bookFile(own)));
}

// Sets files named by the index beside unreferenced ones. Plain files directly in the folder count
// as strays; hidden files, files in subfolders and symbolic links are left alone even though no
// book names them.
void LibraryEditsTest::cleanupRemovesOnlyStrayFiles()
{
    LibraryFolder folder;
    QList<Book> books = seed();
    pdf(books).coverFileName = uuidText(pdfID) + QStringLiteral("-cover.jpg");
    writeBytes(folder.index(), Book::encodeList(books));
    writeBytes(folder.bookFile(text(books).fileName), "t");
    writeBytes(folder.bookFile(pdf(books).fileName), "p");
    writeBytes(folder.bookFile(*pdf(books).coverFileName), "c");
    writeBytes(folder.bookFile(QStringLiteral("stray.txt")), "s");
    writeBytes(folder.bookFile(QStringLiteral("DEAD-cover.jpg")), "s");
    writeBytes(folder.bookFile(QStringLiteral(".hidden")), "h");
    writeBytes(folder.bookFile(QStringLiteral("sub/inner.txt")), "i");
    writeBytes(folder.outside() + QStringLiteral("/target.txt"), "target");
    // The link leads outside the Books folder, so both the link and the file it points to are
    // checked afterwards.
    QVERIFY(QFile::link(folder.outside() + QStringLiteral("/target.txt"),
        folder.bookFile(QStringLiteral("link.txt"))));

    const auto library = folder.open();
    QStringList removed = library->cleanupOrphanedFiles();
    // Sorting makes the comparison independent of the order in which the folder is listed.
    // Uppercase letters sort first, so DEAD-cover.jpg precedes stray.txt.
    removed.sort();
    QCOMPARE(
        removed, QStringList({ QStringLiteral("DEAD-cover.jpg"), QStringLiteral("stray.txt") }));
    for (const QString &name : { text(books).fileName, pdf(books).fileName,
             *pdf(books).coverFileName, QStringLiteral(".hidden"), QStringLiteral("sub/inner.txt"),
             QStringLiteral("link.txt") })
        QVERIFY2(fileExists(folder.bookFile(name)), qPrintable(name));
    QVERIFY(fileExists(folder.outside() + QStringLiteral("/target.txt")));
    QVERIFY(!fileExists(folder.bookFile(QStringLiteral("stray.txt"))));
}

// In these rows the loaded list may lack books whose files still exist: the index was damaged,
// absent, or had once been set aside as unreadable. Deleting unreferenced files could then destroy
// real books.
void LibraryEditsTest::cleanupRemovesNothingAfterUnusualLoads_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QByteArray>("backup");
    QTest::addColumn<QByteArray>("corrupt");
    const QByteArray good = Book::encodeList(seed());
    const QByteArray none("<missing>");
    QTest::newRow("after a load from the backup") << QByteArray("damaged") << good << none;
    QTest::newRow("after a failed load") << QByteArray("damaged") << none << none;
    QTest::newRow("first start") << none << none << none;
    // The index itself loads here. The unreadable copy kept beside it is enough to block the
    // cleanup, as it may name books the current index lacks.
    QTest::newRow("valid index beside a kept unreadable one")
        << good << none << QByteArray("damaged");
}

void LibraryEditsTest::cleanupRemovesNothingAfterUnusualLoads()
{
    QFETCH(QByteArray, index);
    QFETCH(QByteArray, backup);
    QFETCH(QByteArray, corrupt);
    LibraryFolder folder;
    // The marker "<missing>" means the file is not created at all, which is a different case from
    // an empty file.
    if (index != "<missing>")
        writeBytes(folder.index(), index);
    if (backup != "<missing>")
        writeBytes(folder.backup(), backup);
    if (corrupt != "<missing>")
        writeBytes(folder.corrupt(), corrupt);
    writeBytes(folder.bookFile(QStringLiteral("stray.txt")), "s");

    const auto library = folder.open();
    QVERIFY(library->cleanupOrphanedFiles().isEmpty());
    QVERIFY(fileExists(folder.bookFile(QStringLiteral("stray.txt"))));
}

void LibraryEditsTest::cleanupSkipsWhatCannotBeRemoved()
{
    LibraryFolder folder;
    // An empty list is a valid index, so cleanup may run and both files below are strays.
    writeBytes(folder.index(), "[]");
    writeBytes(folder.bookFile(QStringLiteral("a.txt")), "a");
    writeBytes(folder.bookFile(QStringLiteral("b.txt")), "b");
    const auto library = folder.open();

    folder.fileSystem->failOn(Op::remove, QStringLiteral("/a.txt"));
    // One file that cannot be removed does not stop the rest: a.txt stays, b.txt goes, and the
    // result lists only what was really removed.
    QCOMPARE(library->cleanupOrphanedFiles(), QStringList{ QStringLiteral("b.txt") });
    QVERIFY(fileExists(folder.bookFile(QStringLiteral("a.txt"))));

    // If the folder cannot be listed, cleanup returns an empty list instead of throwing.
    folder.fileSystem->failOn(Op::list);
    QVERIFY(library->cleanupOrphanedFiles().isEmpty());
}

QTEST_GUILESS_MAIN(LibraryEditsTest)
#include "tst_libraryedits.moc"
