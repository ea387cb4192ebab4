/*
 * Checks the bookmarks, highlights and notes made in a TXT reader, both as they are stored with
 * the book and as the reader offers them for drawing. A selection enters as an offset and a length
 * in UTF-16 units of the normalised text, waits as a pending selection or goes straight into a
 * note, and comes back as a TxtTextHighlight built from the stored notes. The text has to be
 * loaded before anything is marked, which the reading helper sees to. The highlight colour is a
 * setting that outlives a single test, so it is reset before each one.
 */
#include "AppState.h"
#include "AppTestEnvironment.h"
#include "BookLibrary.h"
#include "TextChunker.h"
#include "TxtReaderController.h"
#include "TxtReaderFixture.h"
#include "UserDefaults.h"

#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace quillmere;

// Needed for the rangeLength column, where an absent value means that no range is expected.
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

const QString colorKey = QStringLiteral("reader.highlightColor");

// Quote and progress are fixed, so notes differ only in range and colour. The range may be one
// that a selection wouldn't give, such as length 0 or location -4.
ReadingNote rangedNote(std::optional<qint64> location, std::optional<qint64> length,
    HighlightColor color = HighlightColor::yellow)
{
    ReadingNote note({ .quote = QStringLiteral("摘录"),
        .progress = 0.1,
        .textRangeLocation = location,
        .textRangeLength = length,
        .color = color });
    // Stored records may hold what the normalising initialiser would refuse.
    note.textRangeLocation = location;
    note.textRangeLength = length;
    return note;
}

} // namespace

class TxtMarksTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void bookmarkTitles_data();
    void bookmarkTitles();
    void highlightColourFallsBackToYellow_data();
    void highlightColourFallsBackToYellow();
    void quickHighlightKeepsTheRangeAndTrimsTheQuote();
    void pendingSelectionSequence();
    void toolbarCaptureWithASelection_data();
    void toolbarCaptureWithASelection();
    void savedDraftKeepsItsAnchors();
    void highlightsFromNotes();
    void highlightDrawnAfterReopening();
    void encodingChangeKeepsTheOffsets();

private:
    AppTestEnvironment &env() { return AppTestEnvironment::instance(); }
    std::unique_ptr<TxtReaderController> reading(const Book &book);
    // Reads the library afresh on each call, so a result kept in a variable is a snapshot. The
    // book must be stored, as the optional is dereferenced unchecked.
    QList<ReadingNote> notesOf(const Book &book) { return m_books->stored(book.id())->notes; }

    std::unique_ptr<TxtReaderFixture> m_books;
};

void TxtMarksTest::initTestCase()
{
    m_books = std::make_unique<TxtReaderFixture>(env().appState());
}

void TxtMarksTest::init()
{
    // Qt Test runs this before each test and each data row. Tests that expect yellow rely on it.
    env().defaults().setString(colorKey, QStringLiteral("yellow"));
}

// Gives the reader the environment's settings, where init has put the colour, and returns once the
// load has ended.
std::unique_ptr<TxtReaderController> TxtMarksTest::reading(const Book &book)
{
    auto reader = std::make_unique<TxtReaderController>(env().appState(), book, &env().defaults());
    reader->appear();
    waitForLoad(*reader);
    return reader;
}

void TxtMarksTest::bookmarkTitles_data()
{
    QTest::addColumn<double>("position");
    QTest::addColumn<QString>("title");

    QTest::newRow("start") << 0.0 << "TXT · 0%";
    // 0.125 is exact in binary, so this is a true half: 12.5 becomes 13, while 0.4 in the next row
    // goes down to 0.
    QTest::newRow("0.125 rounds half up") << 0.125 << "TXT · 13%";
    QTest::newRow("0.004") << 0.004 << "TXT · 0%";
    QTest::newRow("0.37") << 0.37 << "TXT · 37%";
    QTest::newRow("end") << 1.0 << "TXT · 100%";
    // The position is limited to 1 before the title is made, so 1.7 gives 100% and not 170%.
    QTest::newRow("beyond the end is the end") << 1.7 << "TXT · 100%";
}

void TxtMarksTest::bookmarkTitles()
{
    QFETCH(double, position);
    QFETCH(QString, title);

    const Book book = m_books->addBook(chinesePassage().toUtf8());
    auto reader = reading(book);
    reader->jumpToProgress(position);
    reader->setShowBookmarks(true);
    reader->addBookmark();
    // The sheet stays open and shows the new row.
    QVERIFY(reader->showBookmarks());
    const auto bookmarks = m_books->stored(book.id())->bookmarks;
    QCOMPARE(bookmarks.size(), 1);
    QCOMPARE(bookmarks.first().title, title);
    // Compared with the reader's own position and not with the row's value, because the reader
    // limits what it is given: 1.7 is not stored as such.
    QCOMPARE(bookmarks.first().progress, reader->currentProgress());
    // A TXT bookmark is found again by its progress alone, so the other anchors stay empty.
    QVERIFY(!bookmarks.first().location.has_value());
    QVERIFY(!bookmarks.first().epubLocator.has_value());
    // Called with the raw position, so the title function has to limit 1.7 by itself as well.
    QCOMPARE(TxtReaderController::bookmarkTitle(position), title);
}

void TxtMarksTest::highlightColourFallsBackToYellow_data()
{
    QTest::addColumn<QString>("stored"); // null: nothing stored
    QTest::addColumn<int>("color");

    // A null string leaves the key unset, whereas the "empty" row stores a value of no length.
    // Both have to end in yellow.
    QTest::newRow("nothing stored") << QString() << int(HighlightColor::yellow);
    QTest::newRow("red") << "red" << int(HighlightColor::red);
    QTest::newRow("green") << "green" << int(HighlightColor::green);
    // Names are matched exactly: a capital letter or a leading space is enough to miss, and the
    // value is neither trimmed nor lowercased first.
    QTest::newRow("capitalised") << "Blue" << int(HighlightColor::yellow);
    QTest::newRow("padded") << " red" << int(HighlightColor::yellow);
    QTest::newRow("no such colour") << "purple" << int(HighlightColor::yellow);
    QTest::newRow("empty") << "" << int(HighlightColor::yellow);
}

void TxtMarksTest::highlightColourFallsBackToYellow()
{
    QFETCH(QString, stored);
    QFETCH(int, color);

    // A settings file of its own, because init has already put yellow into the shared one and the
    // "nothing stored" row needs the key to be missing.
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath("settings.ini"));
    if (!stored.isNull())
        defaults.setString(colorKey, stored);
    const Book book = m_books->addBook(chinesePassage().toUtf8());
    TxtReaderController reader(env().appState(), book, &defaults);
    reader.appear();
    QVERIFY(waitForLoad(reader));

    // The colour takes two routes, through a draft and through a quick highlight, and both must
    // fall back in the same way.
    QCOMPARE(int(reader.makeNoteDraft().color), color);
    reader.addQuickHighlight(2, 3, QStringLiteral("桃花源"));
    QCOMPARE(notesOf(book).size(), 1);
    QCOMPARE(int(notesOf(book).first().color), color);
    QCOMPARE(reader.textHighlights().size(), 1);
    QCOMPARE(int(reader.textHighlights().first().color), color);
}

void TxtMarksTest::quickHighlightKeepsTheRangeAndTrimsTheQuote()
{
    const Book book = m_books->addBook(chinesePassage().toUtf8());
    auto reader = reading(book);
    reader->jumpToProgress(0.42);
    QSignalSpy cleared(reader.get(), &TxtReaderController::clearSelectionRequested);
    QSignalSpy drawn(reader.get(), &TxtReaderController::highlightsChanged);

    // A phrase selected with a space on either side.
    reader->addQuickHighlight(3, 5, QStringLiteral(" 桃花源 "));
    const auto notes = notesOf(book);
    QCOMPARE(notes.size(), 1);
    const ReadingNote &note = notes.first();
    // Only the quote is trimmed, from five characters to three. The range keeps all five, so the
    // length of a quote can't be used to work out its range.
    QCOMPARE(note.quote, std::optional<QString>(QStringLiteral("桃花源")));
    QCOMPARE(note.textRangeLocation, std::optional<qint64>(3));
    QCOMPARE(note.textRangeLength, std::optional<qint64>(5));
    // A highlight is stored as a note with empty text; there is no separate record for it.
    QCOMPARE(note.note, QString());
    QCOMPARE(note.progress, 0.42);
    QVERIFY(
        !note.location && !note.epubLocator && !note.pdfHighlights && !note.epubSelectionLocator);
    // No sheet opens; the selection goes, the highlight appears.
    QVERIFY(!reader->showNotes());
    QCOMPARE(cleared.count(), 1);
    // One note added means one redraw.
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(
        reader->textHighlights(), (QList<TxtTextHighlight>{ { 3, 5, HighlightColor::yellow } }));
    // The list handed out as variants gives the colour by name, not as an enum number.
    QCOMPARE(reader->highlightList().first().toMap().value("color").toString(),
        QStringLiteral("yellow"));
}

void TxtMarksTest::pendingSelectionSequence()
{
    const Book book = m_books->addBook(chinesePassage().toUtf8());
    auto reader = reading(book);

    // "笔记" from the selection menu: the selection waits for the next draft.
    reader->quickNote(10, 4, QStringLiteral("武陵人"));
    QVERIFY(reader->showNotes());
    // Making a draft reads the pending selection without using it up and stores nothing. That lets
    // a second draft start from the same words, under a new id.
    const ReadingNote first = reader->makeNoteDraft();
    QCOMPARE(first.quote, std::optional<QString>(QStringLiteral("武陵人")));
    QCOMPARE(first.textRangeLocation, std::optional<qint64>(10));
    QCOMPARE(first.textRangeLength, std::optional<qint64>(4));
    QCOMPARE(first.note, QString());
    // A cancelled draft started again gets the same selection, as a new note.
    const ReadingNote again = reader->makeNoteDraft();
    QCOMPARE(again.quote, first.quote);
    QCOMPARE(again.textRangeLocation, first.textRangeLocation);
    QVERIFY(again.id() != first.id());
    QVERIFY(notesOf(book).isEmpty());

    // The sheet is closed without saving, then "笔记" in the toolbar with nothing selected.
    reader->setShowNotes(false);
    // A location of -1 with length 0 stands for no selection. The sheet opens all the same, but
    // the next draft must not pick up 武陵人 from before.
    reader->captureNoteFromSelection(-1, 0);
    QVERIFY(reader->showNotes());
    const ReadingNote plain = reader->makeNoteDraft();
    QVERIFY(!plain.quote.has_value());
    QVERIFY(!plain.textRangeLocation.has_value());
    QVERIFY(!plain.textRangeLength.has_value());
    QVERIFY(!plain.hasHighlight());
}

void TxtMarksTest::toolbarCaptureWithASelection_data()
{
    QTest::addColumn<qint64>("location");
    QTest::addColumn<qint64>("length");
    QTest::addColumn<std::optional<qint64>>("rangeLength");
    QTest::addColumn<QString>("quote"); // null: absent

    const QString text = TextChunker::normalize(chinesePassage());
    // Offsets refer to the normalised text, so its size is the limit for the rows that run past
    // the end.
    const qint64 end = text.size();
    QTest::newRow("a word") << qint64(0) << qint64(3) << std::optional<qint64>(3)
                            << QStringLiteral("第一章");
    // Offsets 3 to 7 hold a space, 桃花源 and the line break. The quote drops the outer two, but the
    // range still covers all five.
    QTest::newRow("a space before, a line break after")
        << qint64(3) << qint64(5) << std::optional<qint64>(5) << QStringLiteral("桃花源");
    // Trimming leaves nothing here, and an empty quote is stored as absent. The range of one
    // character remains.
    QTest::newRow("only a line break: range without quote")
        << qint64(text.indexOf(u'\n')) << qint64(1) << std::optional<qint64>(1) << QString();
    QTest::newRow("empty selection")
        << qint64(4) << qint64(0) << std::optional<qint64>() << QString();
    // Two characters are left from this start, so a length of 50 is cut to 2 and the quote is
    // taken from those two.
    QTest::newRow("running past the end is cut")
        << end - 2 << qint64(50) << std::optional<qint64>(2) << text.right(2).trimmed();
    // The start itself lies outside the text, so nothing is left to cut and both range and quote
    // are absent.
    QTest::newRow("beyond the end") << end + 1 << qint64(2) << std::optional<qint64>() << QString();
}

void TxtMarksTest::toolbarCaptureWithASelection()
{
    QFETCH(qint64, location);
    QFETCH(qint64, length);
    QFETCH(std::optional<qint64>, rangeLength);
    QFETCH(QString, quote);

    const Book book = m_books->addBook(chinesePassage().toUtf8());
    auto reader = reading(book);
    reader->captureNoteFromSelection(location, length);
    QVERIFY(reader->showNotes());
    const ReadingNote draft = reader->makeNoteDraft();
    QCOMPARE(draft.textRangeLength, rangeLength);
    // Location and length are present or absent together; a draft with just one of them would be
    // wrong.
    QCOMPARE(draft.textRangeLocation,
        rangeLength ? std::optional<qint64>(location) : std::optional<qint64>());
    QCOMPARE(draft.quote, quote.isNull() ? std::optional<QString>() : std::optional(quote));
}

void TxtMarksTest::savedDraftKeepsItsAnchors()
{
    const Book book = m_books->addBook(chinesePassage().toUtf8());
    auto reader = reading(book);
    reader->jumpToProgress(0.3);
    reader->captureNoteFromSelection(0, 3);
    // Taken as JSON, so that the id and creation time can be compared with the saved note further
    // down.
    const QJsonObject draft = QJsonObject::fromVariantMap(reader->noteDraft());

    // The editor hands back the draft with its own text and colour only.
    QJsonObject edited = draft;
    edited["note"] = QStringLiteral("好开头");
    edited["color"] = QStringLiteral("green");
    // Set up after the capture, so the count covers saving alone.
    QSignalSpy cleared(reader.get(), &TxtReaderController::clearSelectionRequested);
    reader->saveNote(edited.toVariantMap());

    const auto notes = notesOf(book);
    QCOMPARE(notes.size(), 1);
    const ReadingNote &saved = notes.first();
    // Saving must keep the draft's identity and creation time and not make a new note from its
    // contents.
    QCOMPARE(saved.toJson().value("id"), draft.value("id"));
    QCOMPARE(saved.toJson().value("createdAt"), draft.value("createdAt"));
    QCOMPARE(saved.note, QStringLiteral("好开头"));
    QCOMPARE(saved.color, HighlightColor::green);
    QCOMPARE(saved.quote, std::optional<QString>(QStringLiteral("第一章")));
    QCOMPARE(saved.textRangeLocation, std::optional<qint64>(0));
    QCOMPARE(saved.progress, 0.3);
    // The selection is used up.
    QVERIFY(!reader->hasPendingNoteQuote());
    QVERIFY(!reader->hasPendingNoteRange());
    QCOMPARE(cleared.count(), 1);
    QCOMPARE(
        reader->textHighlights(), (QList<TxtTextHighlight>{ { 0, 3, HighlightColor::green } }));

    // Something that isn't a note is refused without touching the book.
    reader->saveNote(QJsonObject{ { "note", 3 } }.toVariantMap());
    QCOMPARE(notesOf(book).size(), 1);
}

void TxtMarksTest::highlightsFromNotes()
{
    const Book book = m_books->addBook(chinesePassage().toUtf8());
    Book marked = book;
    // Of these seven, the three with length 0, no location or no length give no highlight. The
    // ranges at -4 and 1'000'000 do, because the list is built without looking at the text's size.
    marked.notes = {
        rangedNote(5, 3, HighlightColor::red),
        rangedNote(5, 0),
        rangedNote({}, 4),
        rangedNote(7, {}),
        rangedNote(-4, 6, HighlightColor::blue),
        rangedNote(1'000'000, 2, HighlightColor::green),
        rangedNote(6, 3, HighlightColor::blue),
    };
    m_books->replace(marked);
    // This copy of the book was made before the notes were added, so the highlights must come from
    // the stored record and not from the argument.
    auto reader = reading(book);
    // Drawn in stored order, so a later note paints an overlap; the view cuts what doesn't fit.
    QCOMPARE(reader->textHighlights(),
        (QList<TxtTextHighlight>{ { 5, 3, HighlightColor::red }, { -4, 6, HighlightColor::blue },
            { 1'000'000, 2, HighlightColor::green }, { 6, 3, HighlightColor::blue } }));

    // Deleting a note elsewhere (the notes sheet) takes its highlight away.
    QSignalSpy drawn(reader.get(), &TxtReaderController::highlightsChanged);
    // Removes the red note at 5 through AppState and not through the reader, which must still
    // notice: one signal, and four highlights become three.
    env().appState().removeNote(marked.notes.first().id(), book.id());
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(reader->textHighlights().size(), 3);
    // Republishing for other reasons draws nothing new.
    reader->addBookmark();
    // A bookmark changes the same stored book but leaves the list of highlights equal, so no
    // signal follows.
    QCOMPARE(drawn.count(), 1);
}

void TxtMarksTest::highlightDrawnAfterReopening()
{
    const Book book = m_books->addBook(chinesePassage().toUtf8());
    {
        // The inner scope closes and destroys the first reader before the second one opens, so the
        // highlight can only come from what was stored.
        auto reader = reading(book);
        reader->captureNoteFromSelection(12, 6);
        reader->saveNewNote(reader->makeNoteDraft());
        reader->close();
    }
    auto reopened = reading(*m_books->stored(book.id()));
    QCOMPARE(
        reopened->textHighlights(), (QList<TxtTextHighlight>{ { 12, 6, HighlightColor::yellow } }));
}

void TxtMarksTest::encodingChangeKeepsTheOffsets()
{
    const Book book = m_books->addBook(chinesePassage().toUtf8());
    auto reader = reading(book);
    reader->addQuickHighlight(20, 4, QStringLiteral("忘路之远"));
    // A full copy of the notes, so the comparison after the reload covers every compared field and
    // not just the range.
    const auto before = notesOf(book);

    reader->changeTextEncoding(QStringLiteral("GB18030"));
    QVERIFY(waitForLoad(*reader));
    // UTF-8 bytes of Chinese aren't valid GB18030 text here, or decode to other characters;
    // either way the stored notes are left exactly as they were.
    QCOMPARE(notesOf(book), before);
    // Highlights follow the notes and not the text, so offset 20 with length 4 remains even if the
    // second load ends in a failure.
    QCOMPARE(
        reader->textHighlights(), (QList<TxtTextHighlight>{ { 20, 4, HighlightColor::yellow } }));
}

QTEST_MAIN(TxtMarksTest)
#include "tst_txtmarks.moc"
