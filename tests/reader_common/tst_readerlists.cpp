/*
 * Checks the reader's notes and bookmarks lists, the note editor, the progress scrubber and the
 * settings sheet, together with their text formatting. Tests that need stored data build a
 * temporary library holding one imported book, change it through AppState or through a model, then
 * read back both the stored book and the model rows. The list models must be given the state and a
 * book id before they show anything. The scrubber, editor and sheet tests need no library, and
 * signal spies or recorded events show what is reported and in which order.
 */
#include "AppState.h"
#include "BookLibrary.h"
#include "BookmarksModel.h"
#include "NoteEditorModel.h"
#include "ProgressScrubberState.h"
#include "ReaderListFormatting.h"
#include "ReaderSettings.h"
#include "ReaderSettingsSheetModel.h"
#include "ReadingNotesModel.h"
#include "ReadingProgress.h"
#include "UserDefaults.h"
#include "UuidText.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <cmath>
#include <limits>

using namespace quillmere;

namespace {

// Builds a blue note at 25 percent. The range length is set only together with a location, so the
// two are both present or both absent.
ReadingNote note(Date createdAt, const QString &text, std::optional<QString> quote = {},
    std::optional<qint64> rangeLocation = {})
{
    return ReadingNote({ .createdAt = createdAt,
        .quote = quote,
        .note = text,
        .progress = 0.25,
        .textRangeLocation = rangeLocation,
        .textRangeLength = rangeLocation ? std::optional<qint64>(4) : std::nullopt,
        .color = HighlightColor::blue });
}

// Each call creates a fresh random id, so two bookmarks with the same title and date still count
// as different.
Bookmark bookmark(Date createdAt, const QString &title, double progress = 0.5)
{
    return Bookmark(QUuid::createUuid(), createdAt, title, progress, std::nullopt, std::nullopt);
}

// A library with one imported TXT book.
struct Library
{
    // Declared first so that it is destroyed last: the state is gone before its directory is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<AppState> state;
    QUuid bookID;

    Library()
    {
        const QString source = dir.filePath(QStringLiteral("src/春晓.txt"));
        // QFile creates the file but not its parent directory.
        QDir().mkpath(QFileInfo(source).absolutePath());
        QFile file(source);
        if (file.open(QIODevice::WriteOnly))
            file.write("春眠不觉晓，处处闻啼鸟。\n");
        // Closing flushes the text to disk before the import reads it.
        file.close();
        state = std::make_unique<AppState>(std::make_unique<BookLibrary>(dir.filePath("lib/Books"),
                                               dir.filePath("lib/index.json")),
            AppState::Options{});
        state->importFiles({ source });
        // A failed import leaves the id null, which a test can check before it relies on the book.
        if (!state->books().isEmpty())
            bookID = state->books().first().id();
    }
    QString bookId() const { return uuidText(bookID); }
    // Returns a copy of the book as stored at this moment, so call it again after each change. The
    // book must exist, since the result is dereferenced unchecked.
    Book book() const { return *state->book(bookID); }
};

} // namespace

// QTest calls the private slots as tests. Each test builds its own objects, so no test depends on
// what an earlier one stored.
class TestReaderLists : public QObject
{
    Q_OBJECT

private slots:
    void percentages_data();
    void percentages();
    void dateFollowsTheChinesePattern();
    void newestFirstByAStableSort();
    void notesModelFollowsTheLibrary();
    void newNoteKeepsTheDraft();
    void cancelStoresNothing();
    void editStartsFromTheSnapshot();
    void deletionWaitsForConfirmation();
    void bookmarksDeleteAtOnce();
    void canSave_data();
    void canSave();
    void scrubberOrder();
    void sheetSections_data();
    void sheetSections();
    void encodingChoiceReportsRealChanges();
    void labelsAndPreview_data();
    void labelsAndPreview();
    void sliderGrid_data();
    void sliderGrid();
};

void TestReaderLists::percentages_data()
{
    QTest::addColumn<double>("fraction");
    QTest::addColumn<int>("percent");
    // 0.125 is 12.5 percent, and the half goes up to 13. Rounding halves to even would give 12.
    QTest::newRow("0.125 rounds away from zero") << 0.125 << 13;
    QTest::newRow("0.994") << 0.994 << 99;
    // 99.5 percent already shows as 100, while 99.4 in the row above stays at 99.
    QTest::newRow("0.995") << 0.995 << 100;
    // Finite values outside 0 to 1 are clamped to the nearer end.
    QTest::newRow("1.3") << 1.3 << 100;
    QTest::newRow("-0.2") << -0.2 << 0;
    QTest::newRow("NaN") << std::nan("") << 0;
    // Infinity is treated like NaN and gives 0. It is not clamped to 100 as 1.3 is.
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << 0;
    QTest::newRow("0") << 0.0 << 0;
    QTest::newRow("0.004") << 0.004 << 0;
    QTest::newRow("0.005") << 0.005 << 1;
}

void TestReaderLists::percentages()
{
    QFETCH(double, fraction);
    QFETCH(int, percent);
    QCOMPARE(ReadingProgress::wholePercent(fraction), percent);
    QCOMPARE(ReadingProgress::percentText(fraction), QStringLiteral("%1%").arg(percent));
}

void TestReaderLists::dateFollowsTheChinesePattern()
{
    // 2026-03-05 09:07 in Shanghai (the test driver pins the zone).
    const QDateTime local(QDate(2026, 3, 5), QTime(9, 7), QTimeZone("Asia/Shanghai"));
    // Month and day have no leading zero, but hour and minute are padded to two digits.
    QCOMPARE(
        ReaderListFormatting::dateText(Date::fromDateTime(local)), QStringLiteral("3月5日 09:07"));
    const QDateTime evening(QDate(2026, 12, 31), QTime(23, 59), QTimeZone("Asia/Shanghai"));
    QCOMPARE(ReaderListFormatting::dateText(Date::fromDateTime(evening)),
        QStringLiteral("12月31日 23:59"));
}

void TestReaderLists::newestFirstByAStableSort()
{
    // Dates repeat on purpose: b and e share 300, a and c share 100. Newest first puts the pair at
    // 300 on top, and within each pair the stored order stays, giving b, e, d, a, c.
    const QList<ReadingNote> stored{ note(Date(100), "a"), note(Date(300), "b"),
        note(Date(100), "c"), note(Date(200), "d"), note(Date(300), "e") };
    QStringList order;
    for (const ReadingNote &n : ReadingNotesModel::displayOrder(stored))
        order << n.note;
    QCOMPARE(order, QStringList({ "b", "e", "d", "a", "c" }));

    // The same tie rule for bookmarks: z is newest, then x before y as stored.
    const QList<Bookmark> marks{ bookmark(Date(5), "x"), bookmark(Date(5), "y"),
        bookmark(Date(9), "z") };
    QStringList titles;
    for (const Bookmark &b : BookmarksModel::displayOrder(marks))
        titles << b.title;
    QCOMPARE(titles, QStringList({ "z", "x", "y" }));
}

void TestReaderLists::notesModelFollowsTheLibrary()
{
    Library library;
    QVERIFY(!library.bookID.isNull());
    ReadingNotesModel model;
    model.setAppState(library.state.get());
    model.setBookId(library.bookId());
    QCOMPARE(model.rowCount(), 0);

    // The notes go in through the state, not the model, so the row count below shows that the
    // model updates itself.
    library.state->addNote(note(Date(10), "older"), library.bookID);
    library.state->addNote(note(Date(20), "newer", QStringLiteral("摘录")), library.bookID);
    QCOMPARE(model.rowCount(), 2);
    // The note added last has the later date and so appears in row 0.
    QCOMPARE(model.data(model.index(0), ReadingNotesModel::NoteTextRole).toString(), "newer");
    QCOMPARE(model.data(model.index(0), ReadingNotesModel::QuoteRole).toString(), "摘录");
    QCOMPARE(model.data(model.index(0), ReadingNotesModel::PercentTextRole).toString(), "25%");

    // A book that is gone lists nothing.
    model.setBookId(uuidText(QUuid::createUuid()));
    QCOMPARE(model.rowCount(), 0);
}

void TestReaderLists::newNoteKeepsTheDraft()
{
    Library library;
    ReadingNotesModel model;
    model.setAppState(library.state.get());
    model.setBookId(library.bookId());
    // Nearly every field is filled with its own value, so the equality check at the end would show
    // any field lost on the way through the editor.
    const ReadingNote draft({ .createdAt = Date(1234.5),
        .quote = QStringLiteral("春眠不觉晓"),
        .note = QStringLiteral("draft text is not used"),
        .progress = 0.4,
        .location = 7,
        .epubLocator = QStringLiteral("{\"href\":\"a\"}"),
        .textRangeLocation = 12,
        .textRangeLength = 5,
        .color = HighlightColor::green });
    QSignalSpy saved(&model, &ReadingNotesModel::newNoteSaved);

    // noteValue gives the map form in which a note enters the model, and noteFromValue below
    // reverses it.
    QVERIFY(model.beginNewNote(ReadingNotesModel::noteValue(draft)));
    QVERIFY(model.editorOpen());
    QCOMPARE(model.editorTitle(), QStringLiteral("添加笔记"));
    // A new note starts with an empty editor even though the draft carries text. Colour and id are
    // taken from the draft.
    QCOMPARE(model.editorText(), QString());
    QCOMPARE(model.editorColor(), QStringLiteral("green"));
    QCOMPARE(model.editorKey(), uuidText(draft.id()));
    // Blanks and breaks at both ends are cut, the ideographic space included, but the break
    // between the two lines stays.
    model.saveEditor(QStringLiteral("  \n第一行\n第二行\u3000\n"), QStringLiteral("red"));

    QVERIFY(!model.editorOpen());
    QCOMPARE(saved.size(), 1);
    const auto stored = ReadingNotesModel::noteFromValue(saved.first().first().toMap());
    QVERIFY(stored);
    // Only text and colour may differ from the draft. Because the id is part of the comparison,
    // the saved note must be the same one and not a new copy.
    ReadingNote expected = draft;
    expected.note = QStringLiteral("第一行\n第二行");
    expected.color = HighlightColor::red;
    QCOMPARE(*stored, expected);
    // The sheet hands the note on; storing it is the reader's part.
    QCOMPARE(library.book().notes.size(), 0);

    // A map that can't be read as a note is refused, and no editor opens.
    QVERIFY(!model.beginNewNote(QVariantMap{ { "note", "no id" } }));
    QVERIFY(!model.editorOpen());
}

void TestReaderLists::cancelStoresNothing()
{
    Library library;
    const ReadingNote existing = note(Date(50), "kept");
    library.state->addNote(existing, library.bookID);
    ReadingNotesModel model;
    model.setAppState(library.state.get());
    model.setBookId(library.bookId());
    QSignalSpy saved(&model, &ReadingNotesModel::newNoteSaved);

    // Both ways into the editor are cancelled in turn. The second must load the existing note's
    // text, with nothing left over from the cancelled draft.
    QVERIFY(model.beginNewNote(ReadingNotesModel::noteValue(note(Date(60), ""))));
    model.cancelEditor();
    model.beginEdit(uuidText(existing.id()));
    QCOMPARE(model.editorText(), QStringLiteral("kept"));
    model.cancelEditor();
    QVERIFY(!model.editorOpen());
    QCOMPARE(saved.size(), 0);
    // Comparing the whole list catches an altered note as well as an added one.
    QCOMPARE(library.book().notes, QList<ReadingNote>{ existing });
}

void TestReaderLists::editStartsFromTheSnapshot()
{
    Library library;
    const ReadingNote first = note(Date(10), "first", QStringLiteral("摘录"), 3);
    const ReadingNote second = note(Date(20), "second");
    library.state->addNote(first, library.bookID);
    library.state->addNote(second, library.bookID);
    ReadingNotesModel model;
    model.setAppState(library.state.get());
    model.setBookId(library.bookId());

    // This takes the copy of the note on which the later save is built.
    model.beginEdit(uuidText(first.id()));
    QCOMPARE(model.editorTitle(), QStringLiteral("编辑笔记"));
    QCOMPARE(model.editorQuote(), QStringLiteral("摘录"));
    QCOMPARE(model.editorColor(), QStringLiteral("blue"));
    // The stored note changes while the editor is open; the save still starts from the
    // note as the edit found it.
    ReadingNote changedMeanwhile = first;
    changedMeanwhile.progress = 0.9;
    library.state->updateNote(changedMeanwhile, library.bookID);
    // The save writes the snapshot with the new text and colour, so progress goes back from 0.9 to
    // 0.25 and the change made in between is overwritten.
    model.saveEditor(QStringLiteral(" 改过 "), QStringLiteral("yellow"));

    ReadingNote expected = first;
    expected.note = QStringLiteral("改过");
    expected.color = HighlightColor::yellow;
    // The library keeps the order in which notes were added, while the model lists the newest
    // first. The edited note is therefore first here but in row 1 of the model.
    QCOMPARE(library.book().notes, QList<ReadingNote>({ expected, second }));
    // Still below the newer note.
    QCOMPARE(model.data(model.index(1), ReadingNotesModel::NoteTextRole).toString(), "改过");
}

void TestReaderLists::deletionWaitsForConfirmation()
{
    Library library;
    const ReadingNote target = note(Date(10), "target");
    library.state->addNote(target, library.bookID);
    ReadingNotesModel model;
    model.setAppState(library.state.get());
    model.setBookId(library.bookId());

    // A request only remembers the note; the library is untouched until confirmDeletion.
    model.requestDeletion(uuidText(target.id()));
    QVERIFY(model.deletionPending());
    QCOMPARE(library.book().notes.size(), 1);
    model.cancelDeletion();
    QVERIFY(!model.deletionPending());
    // Cancelling has forgotten the note, so a confirmation that arrives afterwards deletes
    // nothing.
    model.confirmDeletion();
    QCOMPARE(library.book().notes.size(), 1);

    model.requestDeletion(uuidText(target.id()));
    model.confirmDeletion();
    QVERIFY(!model.deletionPending());
    QCOMPARE(library.book().notes.size(), 0);
    QCOMPARE(model.rowCount(), 0);
}

void TestReaderLists::bookmarksDeleteAtOnce()
{
    Library library;
    const Bookmark older = bookmark(Date(1), "第一章", 0.125);
    const Bookmark newer = bookmark(Date(2), "第二章", 0.995);
    library.state->addBookmark(older, library.bookID);
    library.state->addBookmark(newer, library.bookID);
    BookmarksModel model;
    model.setAppState(library.state.get());
    model.setBookId(library.bookId());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0), BookmarksModel::TitleRole).toString(), "第二章");
    QCOMPARE(model.data(model.index(0), BookmarksModel::PercentTextRole).toString(), "100%");
    QCOMPARE(model.data(model.index(1), BookmarksModel::PercentTextRole).toString(), "13%");
    // Row 1 is turned into a value and back, and must equal the stored bookmark, id and exact
    // progress included.
    QCOMPARE(BookmarksModel::bookmarkFromValue(model.bookmarkAt(1)), older);

    // Unlike notes, bookmarks have no request and confirm steps: a single call changes the library
    // and the row count.
    model.remove(uuidText(newer.id()));
    QCOMPARE(library.book().bookmarks, QList<Bookmark>{ older });
    QCOMPARE(model.rowCount(), 1);
}

void TestReaderLists::canSave_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("quote");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("saved");
    QTest::newRow("empty") << ""
                           << "" << false << "";
    QTest::newRow("spaces and breaks") << " \n\t \r\n"
                                       << "" << false << "";
    QTest::newRow("ideographic space") << "\u3000\u3000"
                                       << "" << false << "";
    // This and the next row use Unicode line breaks beyond newline and carriage return. Text made
    // only of them counts as blank too.
    QTest::newRow("next line") << "\u0085"
                               << "" << false << "";
    QTest::newRow("line separator") << "\u2028 \u2029"
                                    << "" << false << "";
    QTest::newRow("text") << " 笔记 "
                          << "" << true << "笔记";
    QTest::newRow("inner breaks stay") << "\u3000一\n\n二\u2028"
                                       << "" << true << "一\n\n二";
    // A quote is enough to allow saving; the note text may then be empty.
    QTest::newRow("quote alone") << ""
                                 << "摘录" << true << "";
    // The quote is judged by the same blank rule as the text, so one made only of spaces doesn't
    // allow saving.
    QTest::newRow("blank quote alone") << " \u3000"
                                       << "\u3000\n"
                                       << false << "";
}

void TestReaderLists::canSave()
{
    QFETCH(QString, text);
    QFETCH(QString, quote);
    QFETCH(bool, allowed);
    QFETCH(QString, saved);
    NoteEditorModel editor;
    // canSave begins as false, so an allowed row gives one signal and a refused row none. For the
    // quote-only row the signal comes from setQuote, otherwise from setText.
    QSignalSpy changed(&editor, &NoteEditorModel::canSaveChanged);
    editor.setQuote(quote);
    editor.setText(text);
    QCOMPARE(editor.canSave(), allowed);
    QCOMPARE(changed.size(), allowed ? 1 : 0);
    QCOMPARE(editor.savedText(), saved);
    // Visibility depends on the quote being non-empty, not on its content: a blank quote is shown
    // although it can't be saved alone.
    QCOMPARE(editor.showsQuote(), !quote.isEmpty());
}

void TestReaderLists::scrubberOrder()
{
    ProgressScrubberState scrubber;
    QStringList events;
    connect(&scrubber, &ProgressScrubberState::change, this,
        [&](double v) { events << QStringLiteral("change %1").arg(v); });
    connect(&scrubber, &ProgressScrubberState::editingChanged, this, [&](bool editing) {
        // Reading the progress inside the handler records the value listeners see at that moment,
        // which shows whether the change came before or after the editing signal.
        events << QStringLiteral("editing %1 at %2").arg(editing).arg(scrubber.progress());
    });

    scrubber.setProgress(0.3); // the reader scrolls
    scrubber.setProgress(0.3); // no change, no report
    scrubber.beginEditing();
    scrubber.userMoved(0.5);
    scrubber.userMoved(0.5);
    // Releasing at a new value reports "change 1" first and ends the drag afterwards, so listeners
    // already have the final position when editing stops.
    scrubber.endEditing(1.0);
    scrubber.userMoved(0); // a move without a press still opens the drag first
    // The value is already 0, so only the end of the drag is reported.
    scrubber.endEditing(0);
    QCOMPARE(events,
        QStringList({ "change 0.3", "editing 1 at 0.3", "change 0.5", "change 1", "editing 0 at 1",
            "editing 1 at 1", "change 0", "editing 0 at 0" }));
}

void TestReaderLists::sheetSections_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("encodingName");
    QTest::addColumn<bool>("offered");
    QTest::addColumn<bool>("textSections");
    QTest::addColumn<bool>("picker");
    QTest::addColumn<bool>("txtFootnote");
    // For EPUB the text sections and the picker are hidden, and the footnote is the EPUB one.
    QTest::newRow("epub") << "epub"
                          << "" << false << false << false << false;
    // Without a decoded encoding there is no text to style, so the text sections are hidden. The
    // picker remains, since it depends on the format and on the choice being offered.
    QTest::newRow("txt not decoded") << "txt"
                                     << "" << true << false << true << true;
    QTest::newRow("txt decoded") << "txt"
                                 << "GB18030" << true << true << true << true;
    // The reverse case: decoded text shows its sections, but the picker is hidden because no
    // choice is offered.
    QTest::newRow("txt without a callback") << "txt"
                                            << "UTF-8" << false << true << false << true;
}

void TestReaderLists::sheetSections()
{
    QFETCH(QString, format);
    QFETCH(QString, encodingName);
    QFETCH(bool, offered);
    QFETCH(bool, textSections);
    QFETCH(bool, picker);
    QFETCH(bool, txtFootnote);
    ReaderSettingsSheetModel sheet;
    sheet.setFormat(format);
    sheet.setEncodingName(encodingName);
    sheet.setEncodingChoiceOffered(offered);
    // Read by property name, as QML would, so a renamed or missing property fails the rows that
    // expect true.
    QCOMPARE(sheet.property("showsTextLayout").toBool(), textSections);
    QCOMPARE(sheet.property("showsFontSection").toBool(), textSections);
    QCOMPARE(sheet.property("showsFileInfo").toBool(), textSections);
    QCOMPARE(sheet.showsEncodingPicker(), picker);
    QCOMPARE(sheet.footnote().startsWith(QStringLiteral("TXT 支持")), txtFootnote);
    QCOMPARE(sheet.footnote().startsWith(QStringLiteral("EPUB 的字体")), !txtFootnote);
}

void TestReaderLists::encodingChoiceReportsRealChanges()
{
    ReaderSettingsSheetModel sheet;
    QSignalSpy chosen(&sheet, &ReaderSettingsSheetModel::textEncodingChosen);
    sheet.setFormat(QStringLiteral("txt"));
    sheet.setEncodingChoiceOffered(true);
    // Setting the encoding from outside moves the selection to GB18030, index 4, but must not be
    // reported as a choice by the user.
    sheet.setTextEncoding(QStringLiteral("GB18030"));
    QCOMPARE(sheet.encodingTitles(),
        QStringList({ "自动检测", "UTF-8", "UTF-16 LE", "UTF-16 BE", "GB18030", "Big5" }));
    QCOMPARE(sheet.selectedEncodingIndex(), 4);
    QCOMPARE(chosen.size(), 0);

    // Choosing the entry that is already selected is no change, so nothing is reported.
    sheet.chooseEncodingAt(4);
    QCOMPARE(chosen.size(), 0);
    sheet.chooseEncodingAt(0);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.last().first().toString(), QString());
    sheet.chooseEncodingAt(5);
    QCOMPARE(chosen.size(), 2);
    QCOMPARE(chosen.last().first().toString(), QStringLiteral("Big5"));
    // The list has six entries, indexes 0 to 5. Index 9 is ignored and leaves the selection on
    // Big5.
    sheet.chooseEncodingAt(9);
    QCOMPARE(chosen.size(), 2);

    // The reader hands in the new stored override; the open sheet keeps the user's choice.
    sheet.setTextEncoding(QStringLiteral("UTF-8"));
    QCOMPARE(sheet.selectedEncoding(), QStringLiteral("Big5"));
    QCOMPARE(chosen.size(), 2);
}

void TestReaderLists::labelsAndPreview_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("encodingName");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<double>("lineSpacing");
    QTest::addColumn<bool>("indented");
    QTest::addColumn<QString>("family");
    // The expected line spacing is the extra space beyond the font size: 20 * (1.7 - 1) = 14.
    QTest::newRow("defaults") << QByteArray() << "UTF-8"
                              << "20"
                              << "1.7"
                              << "0.0" << 14.0 << false << "Noto Serif CJK SC";
    // A stored size is displayed and used as it is, even above the 32 at which the size rows of
    // sliderGrid end: 40 * 0.7 = 28.
    QTest::newRow("stored 40 shows 40") << QByteArray("reader.fontSize=40") << "UTF-8"
                                        << "40"
                                        << "1.7"
                                        << "0.0" << 28.0 << false << "Noto Serif CJK SC";
    QTest::newRow("1.2 at 14") << QByteArray("reader.fontSize=14\nreader.lineHeight=1.2") << ""
                               << "14"
                               << "1.2"
                               << "0.0" << 14 * 0.2 << false << "Noto Serif CJK SC";
    // 20 * (0.8 - 1) would be -4, so the spacing stops at 0 while the label still shows 0.8.
    QTest::newRow("line height below 1") << QByteArray("reader.lineHeight=0.8") << ""
                                         << "20"
                                         << "0.8"
                                         << "0.0" << 0.0 << false << "Noto Serif CJK SC";
    QTest::newRow("indent and face when decoded")
        << QByteArray("reader.paragraphIndent=true\nreader.fontFace=heiti") << "UTF-8"
        << "20"
        << "1.7"
        << "0.0" << 14.0 << true << "Noto Sans CJK SC";
    // The same settings as in the row above, but without an encoding name: indent and face are
    // ignored and the preview falls back to plain serif.
    QTest::newRow("no indent and serif before decoding")
        << QByteArray("reader.paragraphIndent=true\nreader.fontFace=heiti") << ""
        << "20"
        << "1.7"
        << "0.0" << 14.0 << false << "Noto Serif CJK SC";
    // A size of 1e300 gets a dash instead of a number, yet the spacing is still computed from it.
    // The stored 1.45 is slightly below that value in binary, so one decimal gives 1.4 and not
    // 1.5.
    QTest::newRow("huge size") << QByteArray("reader.fontSize=1e300\nreader.paragraphSpacing=1.45")
                               << ""
                               << "—"
                               << "1.7"
                               << "1.4" << 0.7e300 << false << "Noto Serif CJK SC";
}

void TestReaderLists::labelsAndPreview()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, encodingName);
    QFETCH(QString, size);
    QFETCH(QString, height);
    QFETCH(QString, spacing);
    QFETCH(double, lineSpacing);
    QFETCH(bool, indented);
    QFETCH(QString, family);
    QTemporaryDir dir;
    const QString path = dir.filePath("settings.ini");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + ini + "\n");
    // The file must be complete on disk before UserDefaults opens it.
    file.close();
    UserDefaults store(path);
    ReaderSettings settings(store);
    ReaderSettingsSheetModel sheet;
    // The sheet is handed a pointer. Because it is declared after the settings and the store, it
    // is destroyed before them.
    sheet.setSettings(&settings);
    sheet.setEncodingName(encodingName);
    QCOMPARE(sheet.fontSizeText(), size);
    QCOMPARE(sheet.lineHeightText(), height);
    QCOMPARE(sheet.paragraphSpacingText(), spacing);
    // No row stores a margin, so this is the default value each time.
    QCOMPARE(sheet.horizontalMarginText(), QStringLiteral("22"));
    // QCOMPARE allows a small relative error for doubles, so 14 * 0.2 and a result computed from
    // 1.2 - 1 count as equal.
    QCOMPARE(sheet.previewLineSpacing(), lineSpacing);
    // The indent is made of two ideographic spaces placed in the text itself.
    QCOMPARE(sheet.previewText().startsWith(QStringLiteral("\u3000\u3000春眠")), indented);
    QCOMPARE(sheet.previewFont().families(), QStringList{ family });
}

void TestReaderLists::sliderGrid_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("expected");
    // 20.4 lies between 20 and 21 and goes to the nearer step.
    QTest::newRow("size between steps") << 20.4 << 14.0 << 32.0 << 1.0 << 20.0;
    QTest::newRow("size at the top") << 32.0 << 14.0 << 32.0 << 1.0 << 32.0;
    // Repeated addition can leave the sum a little off 1.4. Snapping has to remove that error, not
    // carry it into the stored setting.
    QTest::newRow("line height float noise") << 1.2 + 0.1 + 0.1 << 1.2 << 2.2 << 0.1 << 1.4;
    QTest::newRow("spacing 0.30000000000000004") << 0.1 * 3 << 0.0 << 1.5 << 0.1 << 0.3;
    // The nearest step to 1.56 would be 1.6, which lies past the end, so the result is 1.5.
    QTest::newRow("spacing past the end") << 1.56 << 0.0 << 1.5 << 0.1 << 1.5;
    // Values below the range move up to its start, here from 3 to 12.
    QTest::newRow("margin below the start") << 3.0 << 12.0 << 40.0 << 1.0 << 12.0;
}

void TestReaderLists::sliderGrid()
{
    QFETCH(double, value);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(double, step);
    QFETCH(double, expected);
    const double snapped = ReaderSettingsSheetModel::snapped(value, from, to, step);
    QCOMPARE(snapped, expected);
    // What is written reads back as the same short text.
    QCOMPARE(QString::number(snapped, 'g', QLocale::FloatingPointShortest),
        QString::number(expected, 'g', QLocale::FloatingPointShortest));
}

// The preview font is a QFont, which needs a GUI application object, so the variant without a GUI
// won't do here.
QTEST_MAIN(TestReaderLists)
#include "tst_readerlists.moc"
