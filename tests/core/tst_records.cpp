/*
 * Checks how Book, Bookmark and ReadingNote are read from JSON, written back, built by their
 * constructors and compared. Small builders make objects that the readers accept, and the tests
 * then drop, null or replace a key to see one rule at a time. Reading keeps odd values as found,
 * such as a progress of 5, while the note and bookmark constructors clean up what they are given,
 * so the same field can differ by route. Refusals surface as JsonError, on reading and also on
 * writing numbers that aren't finite.
 */
#include "Book.h"
#include "Bookmark.h"
#include "HighlightColor.h"
#include "ReadingNote.h"
#include "StrictJson.h"
#include "TextEncoding.h"
#include "UuidText.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quillmere;

namespace {

// Upper case matters: uuidText writes upper case, and minimalBookReadsWithDefaults compares its
// result with this very string.
const QString bookId = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
const QString noteId = QStringLiteral("0E984725-C51C-4BF4-9960-E1C80E27ABA0");
// Must stay below bookId, since objects at namespace scope in one file are initialised in the
// order they are defined.
const QUuid someId = QUuid::fromString(bookId);
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Holds just the five keys a book can't do without; bookReadFailures_data removes and nulls each
// of them in turn.
QJsonObject minimalBook()
{
    return QJsonObject{ { "id", bookId }, { "title", QStringLiteral("桃花源记") },
        { "format", "txt" }, { "fileName", bookId + ".txt" }, { "addedAt", 700000000.5 } };
}

// A note needs only its id and creation date; the other keys may be absent.
QJsonObject minimalNote()
{
    return QJsonObject{ { "id", noteId }, { "createdAt", 700000001.25 } };
}

// All four keys are required by Bookmark::fromJson, which bookmarkRequiredKeys proves one key at a
// time.
QJsonObject fullBookmark()
{
    return QJsonObject{ { "id", noteId }, { "createdAt", 1.5 }, { "title", "TXT · 13%" },
        { "progress", 0.13 } };
}

// Bytes that aren't valid JSON give an empty object here, not an error, so a caller should check
// for that.
QJsonObject parsed(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes).object();
}

// Builds a note through the real constructor, so its trimming and dropping apply. The id, date and
// colour are fixed, which leaves the arguments as the only difference between notes. Take care
// with the last two parameters: selection comes before epubLocator, the reverse of the field order
// below, and as both are optional strings a swap would still compile.
ReadingNote makeNote(std::optional<QString> quote, QString text, double progress,
    std::optional<qint64> rangeStart, std::optional<qint64> rangeLength,
    std::optional<QList<PDFHighlightLine>> lines = std::nullopt,
    std::optional<QString> selection = std::nullopt,
    std::optional<QString> epubLocator = std::nullopt)
{
    return ReadingNote({ .id = someId,
        .createdAt = Date(10),
        .quote = std::move(quote),
        .note = std::move(text),
        .progress = progress,
        .epubLocator = std::move(epubLocator),
        .textRangeLocation = rangeStart,
        .textRangeLength = rangeLength,
        .pdfHighlights = std::move(lines),
        .epubSelectionLocator = std::move(selection),
        .color = HighlightColor::blue });
}

// Fills the optional fields with values that are hard to carry through JSON: both ends of the
// qint64 range, dates with small fractions, a date before the reference date, and nested JSON
// text. The bookmark gets a random id on each call, so equalityAndHash copies the lists across
// before it compares two of these books.
Book fullBook()
{
    Bookmark mark(QUuid::createUuid(), Date(726000000.123456), QStringLiteral("第一章 · 12%"), 0.12,
        qint64(3), std::nullopt);
    ReadingNote note({ .createdAt = Date(-12.75),
        .quote = QStringLiteral("山有小口，仿佛若有光。"),
        .note = QStringLiteral("好句"),
        .progress = 0.4,
        .location = std::numeric_limits<qint64>::max(),
        .epubLocator = QStringLiteral("{\"href\":\"a.xhtml\"}"),
        .textRangeLocation = std::numeric_limits<qint64>::min(),
        .textRangeLength = qint64(9),
        .pdfHighlights = QList<PDFHighlightLine>{ PDFHighlightLine(2, 10.5, 700.25, 300, 12) },
        .epubSelectionLocator = QStringLiteral("{\"href\":\"b\"}"),
        .color = HighlightColor::green });
    // The title has a character outside the basic plane, and the author mixes a quote, a
    // backslash, control characters and U+2028, so both exercise the escaping on writing.
    return Book(someId, QStringLiteral("岳阳楼记 🐉"),
        QStringLiteral("范\"仲\\淹/\n\t\u0001\u001f\u2028"), BookFormat::pdf, bookId + ".pdf",
        Date(726000000.000001), Date(726000100.5), 0.3333333333333333,
        std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min(),
        QStringLiteral("{}"), { mark }, { note }, bookId + "-cover.jpg", QString(64, u'a'),
        Date(1e9), TextEncoding::big5);
}

} // namespace

class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void minimalBookReadsWithDefaults();
    void minimalNoteReadsWithDefaults();
    void bookReadFailures_data();
    void bookReadFailures();
    void noteReadFailures_data();
    void noteReadFailures();
    void bookmarkRequiredKeys_data();
    void bookmarkRequiredKeys();
    void integerFields_data();
    void integerFields();
    void valuesKeptAsFound();
    void roundTrip();
    void nonFiniteRefusedOnWriting();
    void noteConstructor_data();
    void noteConstructor();
    void constructorClamps_data();
    void constructorClamps();
    void equalityAndHash();
    void noteFlags();
    void enumStrings();
};

void TestRecords::minimalBookReadsWithDefaults()
{
    const Book b = Book::fromJson(minimalBook());
    QCOMPARE(uuidText(b.id()), bookId);
    QCOMPARE(b.title, QStringLiteral("桃花源记"));
    QCOMPARE(b.format, BookFormat::txt);
    QCOMPARE(b.addedAt, Date(700000000.5));
    QCOMPARE(b.progress, 0.0);
    QCOMPARE(b.location, 0);
    QVERIFY(b.bookmarks.isEmpty() && b.notes.isEmpty());
    // Optional fields stay absent and aren't given a default, unlike progress, location and the
    // two lists above.
    QVERIFY(!b.author && !b.lastOpenedAt && !b.totalLocations && !b.epubLocator);
    QVERIFY(!b.coverFileName && !b.contentHash && !b.metadataUpdatedAt && !b.textEncoding);

    const QByteArray written = Book::encodeList({ b });
    QVERIFY(written.contains("\"bookmarks\":[]"));
    QVERIFY(written.contains("\"notes\":[]"));
    // The fallback of -1 below tells a missing key from a written 0: without it, both would read
    // as 0.
    const QJsonObject o = QJsonDocument::fromJson(written).array().first().toObject();
    QCOMPARE(o.value("progress").toDouble(-1), 0.0);
    QCOMPARE(o.value("location").toInteger(-1), 0);
    QStringList keys = o.keys();
    keys.sort();
    // Nine keys: the five required ones plus the four defaults. The absent optional fields leave
    // no key behind, not even a null.
    QCOMPARE(keys,
        QStringList({ "addedAt", "bookmarks", "fileName", "format", "id", "location", "notes",
            "progress", "title" }));
}

void TestRecords::minimalNoteReadsWithDefaults()
{
    const ReadingNote n = ReadingNote::fromJson(minimalNote());
    QVERIFY(!n.quote);
    QCOMPARE(n.note, QString());
    QCOMPARE(n.progress, 0.0);
    // Yellow stands in when the colour key is missing; a colour that is present but unknown is
    // refused, as noteReadFailures shows.
    QCOMPARE(n.color, HighlightColor::yellow);
    QVERIFY(!n.location && !n.epubLocator && !n.textRangeLocation && !n.textRangeLength);
    QVERIFY(!n.pdfHighlights && !n.epubSelectionLocator);
    QVERIFY(n.isEmpty());
    QVERIFY(!n.hasHighlight());
}

// Every row is minimalBook with a single key removed or changed, so a failure can only come from
// that key.
void TestRecords::bookReadFailures_data()
{
    QTest::addColumn<QJsonObject>("object");
    const auto without = [](const char *key) {
        QJsonObject o = minimalBook();
        o.remove(QLatin1String(key));
        return o;
    };
    const auto with = [](const char *key, const QJsonValue &v) {
        QJsonObject o = minimalBook();
        o.insert(QLatin1String(key), v);
        return o;
    };
    for (const char *key : { "id", "title", "format", "fileName", "addedAt" }) {
        QTest::addRow("%s missing", key) << without(key);
        // For a required key null counts as missing. An optional one may be null: see textEncoding
        // in valuesKeptAsFound.
        QTest::addRow("%s null", key) << with(key, QJsonValue::Null);
    }
    QTest::newRow("id a number") << with("id", 5);
    QTest::newRow("id not a uuid") << with("id", "not-a-uuid");
    QTest::newRow("title a number") << with("title", 3);
    QTest::newRow("addedAt a string") << with("addedAt", "2024-01-01");
    // Raw values match by exact case, so only "txt" would do.
    QTest::newRow("format TXT") << with("format", "TXT");
    QTest::newRow("format mobi") << with("format", "mobi");
    QTest::newRow("textEncoding UTF8") << with("textEncoding", "UTF8");
    QTest::newRow("textEncoding utf-8") << with("textEncoding", "utf-8");
    QTest::newRow("author a number") << with("author", 1);
    QTest::newRow("progress a string") << with("progress", "0.5");
    // A bool isn't taken as the number 1, just as the string above isn't converted to 0.5.
    QTest::newRow("progress a bool") << with("progress", true);
    QTest::newRow("lastOpenedAt a string") << with("lastOpenedAt", "x");
    QTest::newRow("bookmarks an object") << with("bookmarks", QJsonObject());
    QTest::newRow("notes a string") << with("notes", "[]");
    // An error inside a nested bookmark or note must travel up and fail the book that holds it, so
    // no entry is quietly skipped.
    QJsonObject badMark = fullBookmark();
    badMark.remove("progress");
    QTest::newRow("bookmark without progress") << with("bookmarks", QJsonArray{ badMark });
    QJsonObject badNote = minimalNote();
    badNote.insert("color", "purple");
    QTest::newRow("note colour purple") << with("notes", QJsonArray{ badNote });
}

void TestRecords::bookReadFailures()
{
    QFETCH(QJsonObject, object);
    QVERIFY_THROWS_EXCEPTION(JsonError, Book::fromJson(object));
    // One bad book makes the whole index unreadable.
    const QByteArray index = compactJson(QJsonArray{ minimalBook(), object });
    // The good book comes first, so decodeList has already met a readable entry when it fails; it
    // throws and hands back no partial list.
    QVERIFY_THROWS_EXCEPTION(JsonError, Book::decodeList(index));
}

void TestRecords::noteReadFailures_data()
{
    QTest::addColumn<QJsonObject>("object");
    const auto with = [](const char *key, const QJsonValue &v) {
        QJsonObject o = minimalNote();
        o.insert(QLatin1String(key), v);
        return o;
    };
    QJsonObject noId = minimalNote();
    noId.remove("id");
    QTest::newRow("id missing") << noId;
    QTest::newRow("createdAt null") << with("createdAt", QJsonValue::Null);
    QTest::newRow("color Yellow") << with("color", "Yellow");
    QTest::newRow("note a number") << with("note", 1);
    // A fraction in an integer field is refused, not rounded to 5 or 6.
    QTest::newRow("range 5.5") << with("textRangeLocation", 5.5);
    // Lacks "height" on purpose; the other four keys of a line are present.
    QJsonObject line{ { "pageIndex", 0 }, { "x", 1 }, { "y", 2 }, { "width", 3 } };
    QTest::newRow("line without height") << with("pdfHighlights", QJsonArray{ line });
}

void TestRecords::noteReadFailures()
{
    QFETCH(QJsonObject, object);
    QVERIFY_THROWS_EXCEPTION(JsonError, ReadingNote::fromJson(object));
}

void TestRecords::bookmarkRequiredKeys_data()
{
    QTest::addColumn<QString>("key");
    for (const char *key : { "id", "createdAt", "title", "progress" })
        QTest::newRow(key) << QString::fromLatin1(key);
}

// Removing the key and setting it to null are tried separately, since they reach the reader as
// different states and both have to fail.
void TestRecords::bookmarkRequiredKeys()
{
    QFETCH(QString, key);
    QJsonObject missing = fullBookmark();
    missing.remove(key);
    QVERIFY_THROWS_EXCEPTION(JsonError, Bookmark::fromJson(missing));
    QJsonObject null = fullBookmark();
    null.insert(key, QJsonValue::Null);
    QVERIFY_THROWS_EXCEPTION(JsonError, Bookmark::fromJson(null));
}

// The value column only counts for accepted rows; the refused ones carry 0 as a filler.
void TestRecords::integerFields_data()
{
    QTest::addColumn<QByteArray>("number");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("value");
    QTest::newRow("5") << QByteArray("5") << true << qint64(5);
    // What matters is the value, not the spelling: 5.0 and 5e0 are whole numbers and read as 5.
    QTest::newRow("5.0") << QByteArray("5.0") << true << qint64(5);
    QTest::newRow("5e0") << QByteArray("5e0") << true << qint64(5);
    QTest::newRow("-0") << QByteArray("-0") << true << qint64(0);
    QTest::newRow("5.5") << QByteArray("5.5") << false << qint64(0);
    QTest::newRow("int64 max") << QByteArray("9223372036854775807") << true
                               << std::numeric_limits<qint64>::max();
    QTest::newRow("int64 min") << QByteArray("-9223372036854775808") << true
                               << std::numeric_limits<qint64>::min();
    // A double can't hold this number and would round it to 9007199254740992, so the row passes
    // only if the integer is kept as one all the way from the text.
    QTest::newRow("2^53+1") << QByteArray("9007199254740993") << true << qint64(9007199254740993);
    // One above the largest qint64. The same magnitude with a minus sign is the smallest qint64
    // and is accepted above.
    QTest::newRow("2^63") << QByteArray("9223372036854775808") << false << qint64(0);
    QTest::newRow("1e300") << QByteArray("1e300") << false << qint64(0);
}

void TestRecords::integerFields()
{
    QFETCH(QByteArray, number);
    QFETCH(bool, accepted);
    QFETCH(qint64, value);
    // Splices the number in as text, so its exact spelling reaches the parser. The compact form
    // ends in "}"; chopping that byte and adding ,"location":5.0} gives a whole object again. This
    // relies on compactJson writing nothing after the brace.
    QByteArray json = compactJson(minimalBook());
    json.chop(1);
    json += ",\"location\":" + number + "}";
    const QJsonObject o = parsed(json);
    // Guards the refused rows: if the splice broke the JSON, the object would be empty and
    // Book::fromJson would throw over the missing id, which would look like the expected refusal.
    QVERIFY(!o.isEmpty());
    if (accepted) {
        QCOMPARE(Book::fromJson(o).location, value);
    } else {
        QVERIFY_THROWS_EXCEPTION(JsonError, Book::fromJson(o));
    }
}

// Reading doesn't tidy up. The values here are ones the constructors would change or drop, or that
// lie outside the usual range, and they have to come back as they were.
void TestRecords::valuesKeptAsFound()
{
    QJsonObject o = minimalBook();
    o.insert("progress", 5);
    o.insert("textEncoding", QJsonValue::Null);
    // A key the reader doesn't know is ignored without an error, and it's lost when the book is
    // written again.
    o.insert("shelfColour", "red");
    QJsonObject note = minimalNote();
    note.insert("quote", "  padded  ");
    // Half a range, with no length. The note constructor drops such a range, but reading keeps it.
    note.insert("textRangeLocation", 4);
    note.insert("pdfHighlights", QJsonArray());
    o.insert("notes", QJsonArray{ note });
    QJsonObject mark = fullBookmark();
    mark.insert("progress", 2);
    o.insert("bookmarks", QJsonArray{ mark });

    const Book b = Book::fromJson(o);
    QCOMPARE(b.progress, 5.0);
    // Clamping happens when asked for and leaves the stored 5 alone.
    QCOMPARE(b.normalizedProgress(), 1.0);
    QVERIFY(!b.textEncoding);
    QCOMPARE(b.bookmarks.first().progress, 2.0);
    QCOMPARE(b.bookmarks.first().normalizedProgress(), 1.0);
    const ReadingNote &n = b.notes.first();
    QCOMPARE(*n.quote, QStringLiteral("  padded  "));
    QCOMPARE(*n.textRangeLocation, 4);
    QVERIFY(!n.textRangeLength);
    // The empty line list isn't the reason for this: noteFlags shows that such a list alone gives
    // false.
    QVERIFY(n.hasHighlight());
    // Present but empty is kept apart from absent, and the list is written back as [] below.
    QVERIFY(n.pdfHighlights && n.pdfHighlights->isEmpty());

    const QByteArray written = Book::encodeList({ b });
    QVERIFY(!written.contains("shelfColour"));
    QVERIFY(written.contains("\"pdfHighlights\":[]"));
}

void TestRecords::roundTrip()
{
    const Book b = fullBook();
    // A full and a minimal book travel together, so a list with very different entries has to keep
    // their order and contents.
    const QList<Book> back
        = Book::decodeList(Book::encodeList({ b, Book::fromJson(minimalBook()) }));
    QCOMPARE(back.size(), 2);
    QVERIFY(back.at(0) == b);
    QCOMPARE(back.at(0).addedAt.secondsSinceReferenceDate(), 726000000.000001);
    // Both ends of the range come back exactly, which they wouldn't by way of a double: the
    // maximum would round up to 2^63.
    QCOMPARE(back.at(0).notes.first().location, std::numeric_limits<qint64>::max());
    QCOMPARE(back.at(0).notes.first().textRangeLocation, std::numeric_limits<qint64>::min());
    QCOMPARE(back.at(0).title, QStringLiteral("岳阳楼记 🐉"));
    QCOMPARE(*back.at(0).author, *b.author);
    QCOMPARE(back.at(0).textEncoding, TextEncoding::big5);
    // Equal books must hash alike, or one read back from JSON couldn't be found in a hash by its
    // original.
    QCOMPARE(qHash(back.at(0)), qHash(b));
    QVERIFY(Book::encodeList({}) == "[]");
}

// JSON has no way to write NaN or infinity, so encoding throws instead of storing a substitute.
// The book is rebuilt before a bad value moves to another field, so that just one field is at
// fault each time.
void TestRecords::nonFiniteRefusedOnWriting()
{
    Book b = fullBook();
    b.progress = kNaN;
    QVERIFY_THROWS_EXCEPTION(JsonError, Book::encodeList({ b }));
    b = fullBook();
    // Set on the finished object, because the Bookmark constructor would have turned infinity into
    // 0.
    b.bookmarks.first().progress = kInf;
    QVERIFY_THROWS_EXCEPTION(JsonError, Book::encodeList({ b }));
    b = fullBook();
    b.notes.first().pdfHighlights = QList<PDFHighlightLine>{ PDFHighlightLine(0, 1, kNaN, 2, 3) };
    QVERIFY_THROWS_EXCEPTION(JsonError, Book::encodeList({ b }));
    b.notes.first().pdfHighlights = QList<PDFHighlightLine>{ PDFHighlightLine(0, 1, 2, -kInf, 3) };
    // toJson refuses by itself, so the check doesn't depend on going through encodeList.
    QVERIFY_THROWS_EXCEPTION(JsonError, b.toJson());
}

// The notes are built right here in the rows, so the constructor has already run when
// noteConstructor looks at the results.
void TestRecords::noteConstructor_data()
{
    using Lines = std::optional<QList<PDFHighlightLine>>;
    QTest::addColumn<ReadingNote>("note");
    QTest::addColumn<QVariant>("quote"); // null variant: absent
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("rangeStart"); // null: both range fields absent
    QTest::addColumn<QVariant>("selection");
    QTest::addColumn<bool>("hasLines");

    const QString nl = QStringLiteral("\n");
    // White space here includes the ideographic space U+3000 and the line separator U+2028. A
    // quote made of nothing else becomes absent, not empty.
    QTest::newRow("quote of white space dropped")
        << makeNote(QStringLiteral(" \t\n\u3000\u2028"), "x", 0, {}, {}) << QVariant() << "x"
        << QVariant() << QVariant() << false;
    QTest::newRow("quote trimmed, inner spaces kept")
        << makeNote(QStringLiteral("  春 风  得意") + nl, "", 0, {}, {})
        << QVariant(QStringLiteral("春 风  得意")) << "" << QVariant() << QVariant() << false;
    // The note text isn't optional, so blank text turns into an empty string where a blank quote
    // would vanish.
    QTest::newRow("note of white space becomes empty")
        << makeNote({}, QStringLiteral(" \u0085 "), 0, {}, {}) << QVariant() << "" << QVariant()
        << QVariant() << false;
    // The range rows share one rule: start and length are kept together or dropped together. (5,
    // 0), (5, none) and (none, 3) lose both fields, while (0, 1) keeps them.
    QTest::newRow("range length 0")
        << makeNote({}, "", 0, 5, 0) << QVariant() << "" << QVariant() << QVariant() << false;
    QTest::newRow("range without length")
        << makeNote({}, "", 0, 5, {}) << QVariant() << "" << QVariant() << QVariant() << false;
    QTest::newRow("range without start")
        << makeNote({}, "", 0, {}, 3) << QVariant() << "" << QVariant() << QVariant() << false;
    // The start isn't checked for sign, so (-2, 3) stays as it is.
    QTest::newRow("negative start kept") << makeNote({}, "", 0, -2, 3) << QVariant() << ""
                                         << QVariant(qint64(-2)) << QVariant() << false;
    QTest::newRow("start 0 length 1") << makeNote({}, "", 0, 0, 1) << QVariant() << ""
                                      << QVariant(qint64(0)) << QVariant() << false;
    // Differs from reading, which keeps an empty list as found.
    QTest::newRow("empty line list dropped")
        << makeNote({}, "", 0, {}, {}, Lines(QList<PDFHighlightLine>{})) << QVariant() << ""
        << QVariant() << QVariant() << false;
    QTest::newRow("one line kept") << makeNote(
        {}, "", 0, {}, {}, Lines(QList<PDFHighlightLine>{ PDFHighlightLine(1, 2, 3, 4, 5) }))
                                   << QVariant() << "" << QVariant() << QVariant() << true;
    // The two locators are treated differently: a blank selection is dropped, but a blank
    // epubLocator keeps its two spaces.
    QTest::newRow("blank selection dropped, position locator kept")
        << makeNote({}, "", 0, {}, {}, {}, QStringLiteral("  \n"), QStringLiteral("  "))
        << QVariant() << "" << QVariant() << QVariant() << false;
    QTest::newRow("selection trimmed")
        << makeNote({}, "", 0, {}, {}, {}, QStringLiteral(" {\"a\":1}\n")) << QVariant() << ""
        << QVariant() << QVariant(QStringLiteral("{\"a\":1}")) << false;
}

void TestRecords::noteConstructor()
{
    QFETCH(ReadingNote, note);
    QFETCH(QVariant, quote);
    QFETCH(QString, text);
    QFETCH(QVariant, rangeStart);
    QFETCH(QVariant, selection);
    QFETCH(bool, hasLines);
    // A null variant means the field must be absent. A variant holding an empty string would be
    // valid and ask for a quote that is present but empty.
    QCOMPARE(note.quote.has_value(), quote.isValid());
    if (quote.isValid())
        QCOMPARE(*note.quote, quote.toString());
    QCOMPARE(note.note, text);
    QCOMPARE(note.textRangeLocation.has_value(), rangeStart.isValid());
    // Compared with rangeStart on purpose: the length has to be there exactly when the start is.
    QCOMPARE(note.textRangeLength.has_value(), rangeStart.isValid());
    if (rangeStart.isValid())
        QCOMPARE(*note.textRangeLocation, rangeStart.toLongLong());
    QCOMPARE(note.epubSelectionLocator.has_value(), selection.isValid());
    if (selection.isValid())
        QCOMPARE(*note.epubSelectionLocator, selection.toString());
    QCOMPARE(note.pdfHighlights.has_value(), hasLines);
    // Picks its row by name. If that row is renamed, this check is skipped without any failure, so
    // change both together.
    if (QByteArray(QTest::currentDataTag()).startsWith("blank selection"))
        QCOMPARE(*note.epubLocator, QStringLiteral("  "));
    // What the constructor builds never writes an empty list or half a range.
    const QByteArray json = compactJson(note.toJson());
    QVERIFY(!json.contains("\"pdfHighlights\":[]"));
    // Either both range keys are written or neither is.
    QCOMPARE(json.contains("textRangeLocation"), json.contains("textRangeLength"));
}

// Numbers outside 0 to 1 go to the nearer end, but NaN and both infinities become 0. Even +kInf
// gives 0, not 1.
void TestRecords::constructorClamps_data()
{
    QTest::addColumn<double>("progress");
    QTest::addColumn<double>("stored");
    QTest::newRow("1.5") << 1.5 << 1.0;
    QTest::newRow("1.7") << 1.7 << 1.0;
    QTest::newRow("-0.1") << -0.1 << 0.0;
    QTest::newRow("-0") << -0.0 << 0.0;
    QTest::newRow("kNaN") << kNaN << 0.0;
    QTest::newRow("+kInf") << kInf << 0.0;
    QTest::newRow("-kInf") << -kInf << 0.0;
    QTest::newRow("0.42") << 0.42 << 0.42;
}

void TestRecords::constructorClamps()
{
    QFETCH(double, progress);
    QFETCH(double, stored);
    const Bookmark mark(someId, Date(0), QStringLiteral(" 标题 "), progress, {}, {});
    QCOMPARE(mark.progress, stored);
    // -0.0 compares equal to 0.0, so the sign has to be tested on its own; the "-0" row depends on
    // this line.
    QVERIFY(!std::signbit(mark.progress));
    // A bookmark title keeps its outer spaces, unlike a note's quote and text.
    QCOMPARE(mark.title, QStringLiteral(" 标题 "));
    // The note constructor has to follow the same clamping rule as the bookmark.
    QCOMPARE(makeNote({}, "", progress, {}, {}).progress, stored);
}

void TestRecords::equalityAndHash()
{
    // The same visible word in two forms: é as one code point, or e followed by the combining
    // accent U+0301. QString compares code units, so the two strings differ.
    const QString nfc = QStringLiteral("Caf\u00E9 桃花");
    const QString nfd = QStringLiteral("Cafe\u0301 桃花");
    QVERIFY(nfc != nfd);
    Book a = fullBook();
    Book b = fullBook();
    b.bookmarks = a.bookmarks;
    b.notes = a.notes;
    QVERIFY(a == b);
    a.title = nfc;
    b.title = nfd;
    // Book equality treats the two forms as the same title, so the hash has to do so as well.
    QVERIFY(a == b);
    QCOMPARE(qHash(a), qHash(b));

    // first() on a non-const list detaches it, so only b changes although both books shared the
    // list.
    b.bookmarks.first().title += QStringLiteral("!");
    QVERIFY(!(a == b));

    // The two zeros differ in their bits but compare equal, so hashing the raw bits of progress
    // would break the match between equality and hash.
    Book c = a;
    c.progress = -0.0;
    Book d = a;
    d.progress = 0.0;
    QVERIFY(c == d);
    QCOMPARE(qHash(c), qHash(d));

    // NaN isn't equal to itself, and a book holding it isn't either. A shortcut in operator== that
    // returns true for the same object would break this.
    Book e = a;
    e.progress = kNaN;
    QVERIFY(!(e == e));
    const Bookmark m(someId, Date(0), "t", 0.5, {}, {});
    Bookmark mn = m;
    mn.progress = kNaN;
    QVERIFY(!(mn == mn));
    QVERIFY(!(PDFHighlightLine(0, kNaN, 0, 0, 0) == PDFHighlightLine(0, kNaN, 0, 0, 0)));

    // Absent and empty are different values.
    ReadingNote n1 = makeNote({}, "", 0, {}, {});
    ReadingNote n2 = n1;
    // A quote that is present but empty, which the constructor wouldn't leave, so it's assigned
    // afterwards.
    n2.quote = QString();
    QVERIFY(!(n1 == n2));
}

void TestRecords::noteFlags()
{
    QVERIFY(makeNote({}, "", 0, {}, {}).isEmpty());
    QVERIFY(!makeNote(QStringLiteral("a"), "", 0, {}, {}).isEmpty());
    QVERIFY(!makeNote({}, "b", 0, {}, {}).isEmpty());
    // Goes through JSON because the constructor would drop a blank quote. Present but empty still
    // counts as nothing written.
    QJsonObject o = minimalNote();
    o.insert("quote", "");
    QVERIFY(ReadingNote::fromJson(o).isEmpty());
    o = minimalNote();
    // For the selection locator being present is enough, even with an empty string, whereas the
    // line list below must have entries.
    o.insert("epubSelectionLocator", "");
    QVERIFY(ReadingNote::fromJson(o).hasHighlight());
    o = minimalNote();
    o.insert("pdfHighlights", QJsonArray());
    QVERIFY(!ReadingNote::fromJson(o).hasHighlight());
}

void TestRecords::enumStrings()
{
    QStringList names;
    for (TextEncoding e : TextEncoding::allCases())
        names << e.displayName();
    // The order counts as well as the names: it's the order in which allCases returns the
    // encodings.
    QCOMPARE(names, QStringList({ "UTF-8", "UTF-16 LE", "UTF-16 BE", "GB18030", "Big5" }));
    QCOMPARE(TextEncoding::fromRawValue("UTF-16 LE"), TextEncoding::utf16LE);
    // Matching is exact, so a missing space, another case or an extra hyphen is refused. The
    // string doubles as the failure message.
    for (const char *bad : { "UTF-16LE", "utf-8", "Big-5", "" })
        QVERIFY2(!TextEncoding::fromRawValue(QString::fromLatin1(bad)), bad);
    QVERIFY(TextEncoding(TextEncoding::utf16BE).isUTF16());
    QVERIFY(!TextEncoding(TextEncoding::gb18030).isUTF16());

    QCOMPARE(HighlightColor::fromRawValue("green"), HighlightColor::green);
    QVERIFY(!HighlightColor::fromRawValue("Yellow"));
    QStringList titles;
    for (HighlightColor c : HighlightColor::allCases())
        titles << c.title();
    // Fixes the order of allCases too, here yellow, red, blue, green.
    QCOMPARE(titles, QStringList({ "黄色", "红色", "蓝色", "绿色" }));
}

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
