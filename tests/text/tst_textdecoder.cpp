/*
 * Exercises the text decoder end to end: naming an encoding from bytes, finding where a cut buffer
 * may be split, strict decoding, streaming in pieces, and decoding files and devices with some
 * tolerated damage. Fixtures start as QString literals and are turned into bytes by encoded(), so
 * the expected text is known exactly and no sample files are needed. Most tests are table driven,
 * a null optional in a table meaning that the decoder must refuse the input. The whole-buffer,
 * stream and device paths are compared with one another, since they must agree on the text
 * wherever the input is cut. Tests that need a file write it into their own QTemporaryDir, and a
 * device with chosen failures stands in for I/O errors.
 */
#include "IcuFixtures.h"
#include "TextDecoder.h"
#include "TextDecodingError.h"
#include "TextStreamDecoder.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace quillmere;

// Qt Test identifies the columns of a data table by metatype, so the types passed to addColumn and
// QFETCH below are declared here, at global scope, as the macro requires.
Q_DECLARE_METATYPE(std::optional<quillmere::TextEncoding>)
Q_DECLARE_METATYPE(quillmere::TextEncoding)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Ideographic spaces, curly quotes and full-width punctuation are two bytes each in GB18030, like
// the characters around them; only the line feeds are single bytes.
const QString simplified = QStringLiteral(
    "第一章　风起\n　　天色渐暗，城门外的官道上只剩下零星几个行人。他抬头望了望远处的山峦，"
    "心中暗想：今夜怕是要下雨了。“走吧，”老人说，“再晚就进不了城了。”\n");
// The same passage in traditional characters, for the Big5 fixtures: code page 950 lacks many
// simplified forms, such as 风.
const QString traditional = QStringLiteral(
    "第一章　風起\n　　天色漸暗，城門外的官道上只剩下零星幾個行人。他抬頭望了望遠處的山巒，"
    "心中暗想：今夜怕是要下雨了。「走吧，」老人說，「再晚就進不了城了。」\n");
// Pure ASCII, so its UTF-8 bytes are equally valid in GB18030 and Big5, and detection has to
// choose UTF-8 by preference.
const QString english = QStringLiteral(
    "It was a bright cold day in April, and the clocks were striking thirteen. Winston Smith, "
    "his chin nuzzled into his breast in an effort to escape the vile wind, slipped quickly "
    "through the glass doors of Victory Mansions.\n");

// Appends whole copies until the length is reached, so the result may run over by less than one
// copy: a 50-unit text with a minimum of 120 gives 150. Lengths are UTF-16 units, not encoded
// bytes. The text must not be empty, or the loop would never end.
QString repeated(const QString &text, qsizetype minimumLength)
{
    QString result;
    while (result.size() < minimumLength)
        result += text;
    return result;
}

// Text a file may hold: Chinese, ASCII, an emoji outside the BMP, a U+FEFF inside, CR LF.
const QString mixed = QStringLiteral("序言\r\n中文 and ASCII, 😀 emoji; a\uFEFFb 末尾。\r\n");
// The emoji is left out because code page 950 has no code for it.
const QString mixedBig5 = QStringLiteral("序言\r\n中文 and ASCII; a\uFEFFb 結尾。\r\n");

// The argument is a copy that dies on return, so this relies on converterName() pointing at
// storage that outlives the TextEncoding object.
const char *converterOf(TextEncoding encoding)
{
    return encoding.converterName();
}

// Keeps to characters the encoding can hold, so that a round trip through it can be compared with
// the text.
QString textFor(TextEncoding encoding)
{
    return encoding == TextEncoding::big5 ? mixedBig5 : mixed;
}

// The text after as few ASCII letters as make the detection head end inside a character.
QByteArray headCutMidCharacter(const QString &text, TextEncoding encoding)
{
    // Each added letter moves the text on by one byte in the multibyte encodings. In a run of
    // three-byte UTF-8 characters, one of three neighbouring shifts lands on a boundary and the
    // other two cut. In UTF-16 a letter moves it by two bytes, so only a surrogate pair can be
    // cut.
    for (int pad = 0; pad < 4; ++pad) {
        const QByteArray bytes = encoded(QString(pad, u'x') + text, encoding.converterName());
        // With no bytes beyond the head, the sample would end where the data ends and nothing
        // would be cut by the sampling itself.
        if (bytes.size() <= TextDecoder::detectionSampleSize)
            qFatal("the text is shorter than a head");
        const QByteArrayView head = QByteArrayView(bytes).first(TextDecoder::detectionSampleSize);
        // A safe prefix shorter than the head means that its last character is incomplete, which
        // is the condition wanted.
        if (TextDecoder::safePrefixLength(head, encoding) < head.size())
            return bytes;
    }
    // qFatal ends the program, so no return value is needed here, and a fixture that misses its
    // purpose cannot pass unnoticed.
    qFatal("no padding cuts the %s head inside a character", qPrintable(encoding.displayName()));
}

// A device that fails where asked: reading the head, moving back to the start, or reading the
// second pass at an offset.
class FaultyDevice : public QIODevice
{
public:
    // A negative failChunkAt turns the second-pass failure off; 0 makes the first read after the
    // seek fail.
    FaultyDevice(QByteArray data, bool failHead, bool failSeek, qint64 failChunkAt)
        : m_data(std::move(data))
        , m_failHead(failHead)
        , m_failSeek(failSeek)
        , m_failChunkAt(failChunkAt)
    {
        // Unbuffered keeps QIODevice from reading ahead, so readData sees the reader's own
        // requests and m_offset stays in step with its position.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    // A successful seek marks the start of a new pass, which is how readData tells the head read
    // from the decoding read. A refused seek changes nothing, so the device stays in its first
    // pass.
    bool seek(qint64 pos) override
    {
        if (m_failSeek)
            return false;
        ++m_pass;
        m_offset = pos;
        return QIODevice::seek(pos);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // Minus one is how a QIODevice reports an error, as opposed to 0 for no more data.
        if (m_pass == 0 && m_failHead)
            return -1;
        // Only the offset at which a read starts is tested, so a read that merely runs across
        // m_failChunkAt succeeds. With 1024-byte reads and a limit of 3000, those at 0, 1024 and
        // 2048 work and the one at 3072 fails.
        if (m_pass > 0 && m_failChunkAt >= 0 && m_offset >= m_failChunkAt)
            return -1;
        // Past the end the difference is zero or negative, and the answer is 0 and not an error.
        // That lets an empty device look readable yet give no bytes.
        const qint64 n = std::min(maxSize, qint64(m_data.size()) - m_offset);
        if (n <= 0)
            return 0;
        memcpy(data, m_data.constData() + m_offset, size_t(n));
        m_offset += n;
        return n;
    }
    // Pure virtual in QIODevice, so it has to exist; the device is opened for reading only.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_data;
    // Kept apart from QIODevice's own position, and set again by seek().
    qint64 m_offset = 0;
    // Zero until the first successful seek.
    int m_pass = 0;
    bool m_failHead;
    bool m_failSeek;
    qint64 m_failChunkAt;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with the suffix _data first, to fill the
// table for its namesake. The two must therefore agree on column names and types.
class TestTextDecoder : public QObject
{
    Q_OBJECT

private slots:
    void detectEncoding_data();
    void detectEncoding();
    void safePrefixLength_data();
    void safePrefixLength();
    void strictDecoding_data();
    void strictDecoding();
    void marksDroppedOnce_data();
    void marksDroppedOnce();
    void streamAtEveryOffset_data();
    void streamAtEveryOffset();
    void streamKeepsLaterFeff();
    void streamShorterThanMark();
    void fileDecodeInTinyChunks_data();
    void fileDecodeInTinyChunks();
    void damagedFiles_data();
    void damagedFiles();
    void damageIsDeterministic();
    void fileDecodeForced_data();
    void fileDecodeForced();
    void forcedEncodingThatDoesNotFit();
    void progressNeverDecreases();
    void emptyFile();
    void unreadableFiles();
    void deviceFaults_data();
    void deviceFaults();
    void unknownEncodingFile();
    void wholeBuffer();
    void messages_data();
    void messages();
};

// Each row pairs raw bytes with the encoding to be found; an empty E() means that detection must
// give no answer.
void TestTextDecoder::detectEncoding_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<std::optional<TextEncoding>>("expected");
    using E = std::optional<TextEncoding>;

    // Each longer than a detection head in every encoding.
    const QString novel = repeated(simplified, 40000);
    const QString novelTraditional = repeated(traditional, 40000);
    // Prose needs more characters than the Chinese text because each is a single byte in UTF-8:
    // 70000 bytes against a 65536-byte head, where 40000 mostly two-byte characters already make
    // about 80000.
    const QString prose = repeated(english, 70000);

    // No bytes are no evidence against any encoding, so a fixed answer is expected here instead of
    // a refusal.
    QTest::newRow("empty") << QByteArray() << E(TextEncoding::utf8);
    // The guesser calls it ASCII, and read as UTF-16 its letter pairs look like Han characters.
    QTest::newRow("ascii english prose") << encoded(prose, "UTF-8") << E(TextEncoding::utf8);
    // The guesser answers HZ-GB-2312 here, and read as UTF-16 LE these bytes score 0.97.
    QTest::newRow("ascii words the guesser calls hz") << encoded(
        repeated(u"the old sea and one big red ice ate all who she saw ~{Vp~} "_qs, 20000), "UTF-8")
                                                      << E(TextEncoding::utf8);
    QTest::newRow("utf-8 chinese") << encoded(novel, "UTF-8") << E(TextEncoding::utf8);
    QTest::newRow("gb18030 chinese") << encoded(novel, "gb18030") << E(TextEncoding::gb18030);
    {
        // One stray 0x80 is isolated damage: the vote forgives it.
        QByteArray bytes = encoded(novel.left(3000), "gb18030");
        bytes.insert(1000, '\x80');
        QTest::newRow("gb18030 with a byte it does not have") << bytes << E(TextEncoding::gb18030);
        // The counterpart of the row above: about twenty overwritten bytes in nearly 6000 are no
        // longer isolated, so no encoding may be named.
        QByteArray many = encoded(novel.left(3000), "gb18030");
        for (qsizetype at = 300; at < many.size(); at += 300)
            many[at & ~qsizetype(1)] = '\x80';
        QTest::newRow("gb18030 with a stray byte every 300") << many << E();
    }
    {
        // A large GB18030 book whose head is English but for a few Chinese words: read as
        // UTF-8 its head has few enough bad sequences for a file this size to forgive, but the
        // clean reading wins.
        QString text = repeated(english, 1000000);
        // Three insertions, at 2000, 22000 and 42000, all within the 64 KiB head. In GB18030 中文 is
        // D6 D0 CE C4, which is malformed as UTF-8, while the rest of the megabyte is ASCII and
        // says nothing either way.
        for (qsizetype at = 2000; at < 60000; at += 20000)
            text.insert(at, u"中文"_qs);
        QTest::newRow("gb18030 english head with a few chinese words")
            << encoded(text, "gb18030") << E(TextEncoding::gb18030);
    }
    // windows-950-2000 is ICU's converter for code page 950, the variant of Big5 that the strict
    // decoding rows also expect.
    QTest::newRow("big5 chinese") << encoded(novelTraditional, "windows-950-2000")
                                  << E(TextEncoding::big5);

    QTest::newRow("utf-8 mark") << QByteArray("\xEF\xBB\xBF") + encoded(english, "UTF-8")
                                << E(TextEncoding::utf8);
    QTest::newRow("utf-16 le mark")
        << QByteArray("\xFF\xFE") + encoded(english, "UTF-16LE") << E(TextEncoding::utf16LE);
    QTest::newRow("utf-16 be mark")
        << QByteArray("\xFE\xFF") + encoded(english, "UTF-16BE") << E(TextEncoding::utf16BE);
    // The length is passed because QByteArray would otherwise stop at the first zero byte. FF FE
    // 00 00 begins with the UTF-16 LE mark FF FE, and that shorter mark is the one that counts.
    QTest::newRow("utf-32 le mark reads as utf-16 le") << QByteArray("\xFF\xFE\x00\x00", 4)
            + encoded(english, "UTF-32LE") << E(TextEncoding::utf16LE);
    // Two bytes with no text after them: the mark is enough by itself.
    QTest::newRow("mark alone") << QByteArray("\xFE\xFF") << E(TextEncoding::utf16BE);

    QTest::newRow("bom-less utf-16 le chinese")
        << encoded(simplified, "UTF-16LE") << E(TextEncoding::utf16LE);
    QTest::newRow("bom-less utf-16 be chinese")
        << encoded(simplified, "UTF-16BE") << E(TextEncoding::utf16BE);
    QTest::newRow("bom-less utf-16 le english")
        << encoded(english, "UTF-16LE") << E(TextEncoding::utf16LE);
    QTest::newRow("bom-less utf-16 be english")
        << encoded(english, "UTF-16BE") << E(TextEncoding::utf16BE);
    // Nine in ten characters are readable either way round: the zero bytes decide.
    const QString cyrillic = repeated(u"sea shellд"_qs, 400);
    // The letter s is 73 00 in little endian, and read the other way round it is U+7300, a Han
    // character. Counting readable characters thus settles nothing, while the zeros still fall on
    // one side only.
    QTest::newRow("bom-less utf-16 le, zero bytes decide")
        << encoded(cyrillic, "UTF-16LE") << E(TextEncoding::utf16LE);
    QTest::newRow("bom-less utf-16 be, zero bytes decide")
        << encoded(cyrillic, "UTF-16BE") << E(TextEncoding::utf16BE);
    // About 80000 bytes, so the answer has to come from a sample and not from the whole text.
    QTest::newRow("bom-less utf-16 le, long")
        << encoded(novel, "UTF-16LE") << E(TextEncoding::utf16LE);

    // Too short for the guesser, so the readability vote decides.
    QTest::newRow("short gb18030") << encoded(u"中文"_qs, "gb18030") << E(TextEncoding::gb18030);
    QTest::newRow("short gb18030 sentence")
        << encoded(u"今天下雨。"_qs, "gb18030") << E(TextEncoding::gb18030);
    // The same two characters as in the GB18030 row, but A4 A4 A4 E5 instead of D6 D0 CE C4, so
    // four bytes are all there is to tell the two encodings apart.
    QTest::newRow("short big5") << encoded(u"中文"_qs, "windows-950-2000") << E(TextEncoding::big5);
    QTest::newRow("short big5 sentence")
        << encoded(u"我們說話"_qs, "windows-950-2000") << E(TextEncoding::big5);

    // Accented Latin-1 letters are single high bytes amid ASCII. The text is in none of the
    // encodings on offer, so giving no answer is better than a wrong guess.
    QTest::newRow("latin-1 french") << encoded(
        u"Le café était fermé. Il a mangé une crème brûlée à côté de l'église, "
        u"près du marché où l'on vend du thé. Où est né André ? À l'été. "_qs,
        "ISO-8859-1") << E();
    // Zeros are well-formed UTF-8, so being valid is not enough to be accepted as text.
    QTest::newRow("binary zeros") << QByteArray(300, '\0') << E();

    // 64 KiB heads that end inside a character still give their encoding.
    const qsizetype head = TextDecoder::detectionSampleSize;
    // headCutMidCharacter() ensures that the sample stops inside a character. Detection must not
    // count that unfinished tail as damage.
    QTest::newRow("utf-8 head cut mid-character")
        << headCutMidCharacter(novel, TextEncoding::utf8) << E(TextEncoding::utf8);
    QTest::newRow("gb18030 head cut mid-character")
        << headCutMidCharacter(novel, TextEncoding::gb18030) << E(TextEncoding::gb18030);
    QTest::newRow("big5 head cut mid-character")
        << headCutMidCharacter(novelTraditional, TextEncoding::big5) << E(TextEncoding::big5);
    {
        // An emoji whose high surrogate takes the head's last two bytes.
        QString text = repeated(simplified, head);
        // The head holds 32768 UTF-16 units. The emoji goes in at index 32767, so its high
        // surrogate fills bytes 65534 and 65535 and its low surrogate falls just outside.
        text = text.left(head / 2 - 1) + u"😀"_qs + text.mid(head / 2 - 1);
        QTest::newRow("utf-16 le head cut inside a pair")
            << headCutMidCharacter(text, TextEncoding::utf16LE) << E(TextEncoding::utf16LE);
        QTest::newRow("utf-16 be head cut inside a pair")
            << headCutMidCharacter(text, TextEncoding::utf16BE) << E(TextEncoding::utf16BE);
    }
    {
        // A short file that ends inside a GB18030 character.
        QByteArray bytes = encoded(u"风起云涌"_qs, "gb18030");
        // Eight bytes become seven: three whole characters and a lone lead byte.
        bytes.chop(1);
        QTest::newRow("short gb18030 cut mid-character") << bytes << E(TextEncoding::gb18030);
    }
}

void TestTextDecoder::detectEncoding()
{
    QFETCH(QByteArray, data);
    QFETCH(std::optional<TextEncoding>, expected);
    const std::optional<TextEncoding> detected = TextDecoder::detectEncoding(data);
    // Compared first, because QCOMPARE leaves the test on failure; the dereference below is then
    // reached only when both hold a value.
    QCOMPARE(detected.has_value(), expected.has_value());
    if (expected)
        QCOMPARE(detected->displayName(), expected->displayName());
}

// The expected number is how many leading bytes can be decoded now without splitting the last
// character. Bytes that can never become a character count as complete, so that they are not held
// back for ever.
void TestTextDecoder::safePrefixLength_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<qsizetype>("expected");

    QTest::newRow("empty") << QByteArray() << TextEncoding(TextEncoding::utf8) << qsizetype(0);
    QTest::newRow("utf-8 whole") << QByteArray("a\xE4\xB8\xAD") << TextEncoding(TextEncoding::utf8)
                                 << qsizetype(4);
    // The letter is whole, while E4 announces three bytes and has only two, so the prefix ends
    // after byte 1.
    QTest::newRow("utf-8 cut three-byte")
        << QByteArray("a\xE4\xB8") << TextEncoding(TextEncoding::utf8) << qsizetype(1);
    QTest::newRow("utf-8 cut four-byte")
        << QByteArray("\xF0\x9F\x98") << TextEncoding(TextEncoding::utf8) << qsizetype(0);
    // Continuation bytes with no lead before them wait for nothing, so both are passed on for the
    // decoder to judge.
    QTest::newRow("utf-8 stray continuation counts one")
        << QByteArray("\x80\x80") << TextEncoding(TextEncoding::utf8) << qsizetype(2);
    // 81 30 81 is three quarters of a four-byte character, and all of it has to wait, not only the
    // last byte.
    QTest::newRow("gb18030 four-byte cut")
        << QByteArray("\x81\x30\x81") << TextEncoding(TextEncoding::gb18030) << qsizetype(0);
    // One letter plus the pair D6 D0 make 3; CE needs a trail byte that has not come.
    QTest::newRow("gb18030 lead at end")
        << QByteArray("a\xD6\xD0\xCE") << TextEncoding(TextEncoding::gb18030) << qsizetype(3);
    QTest::newRow("gb18030 0x80 and 0xFF count one")
        << QByteArray("\x80\xFF") << TextEncoding(TextEncoding::gb18030) << qsizetype(2);
    QTest::newRow("big5 lead at end")
        << QByteArray("\xA4\xA4\xA4") << TextEncoding(TextEncoding::big5) << qsizetype(2);
    // 30 is not a valid Big5 trail byte, yet the pair is stepped over as two. The function
    // measures length and leaves validity to decode().
    QTest::newRow("big5 digit trail is two bytes")
        << QByteArray("\xA4\x30") << TextEncoding(TextEncoding::big5) << qsizetype(2);
    QTest::newRow("utf-16 one byte")
        << QByteArray("a") << TextEncoding(TextEncoding::utf16LE) << qsizetype(0);
    // The explicit length keeps the embedded zero. Two bytes make the letter a, and the third is
    // half a unit.
    QTest::newRow("utf-16 le odd length")
        << QByteArray("a\0b", 3) << TextEncoding(TextEncoding::utf16LE) << qsizetype(2);
    QTest::newRow("utf-16 le high surrogate last")
        << QByteArray("a\0\x3D\xD8", 4) << TextEncoding(TextEncoding::utf16LE) << qsizetype(2);
    // Two steps back are needed: the odd fifth byte goes first, then D8 3D, a high surrogate whose
    // partner is not complete, leaving the two bytes of the letter a.
    QTest::newRow("utf-16 be high surrogate last")
        << QByteArray("\0a\xD8\x3D\xDE", 5) << TextEncoding(TextEncoding::utf16BE) << qsizetype(2);
    // D83D followed by DE00 is a finished pair, so nothing is held back although the last unit is
    // a surrogate.
    QTest::newRow("utf-16 le low surrogate last")
        << QByteArray("\x3D\xD8\x00\xDE", 4) << TextEncoding(TextEncoding::utf16LE) << qsizetype(4);
}

void TestTextDecoder::safePrefixLength()
{
    QFETCH(QByteArray, data);
    QFETCH(TextEncoding, encoding);
    QFETCH(qsizetype, expected);
    QCOMPARE(TextDecoder::safePrefixLength(data, encoding), expected);
}

// An empty T() means that the whole input is refused. Unlike the file decoding further down, this
// overload puts no replacement characters in.
void TestTextDecoder::strictDecoding_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<std::optional<QString>>("expected");
    using T = std::optional<QString>;
    // A row value must have exactly the type of its column, so the constants are made into
    // TextEncoding values once here.
    const TextEncoding gb = TextEncoding::gb18030;
    const TextEncoding big5 = TextEncoding::big5;
    const TextEncoding le = TextEncoding::utf16LE;
    const TextEncoding be = TextEncoding::utf16BE;
    const TextEncoding utf8 = TextEncoding::utf8;

    QTest::newRow("gb18030 two-byte") << QByteArray("\xD6\xD0") << gb << T(u"中"_qs);
    // The first of the four-byte codes, which maps to U+0080.
    QTest::newRow("gb18030 four-byte") << QByteArray("\x81\x30\x81\x30") << gb << T(u"\u0080"_qs);
    // The valid letter before the bad byte is not returned: the answer is all or nothing.
    QTest::newRow("gb18030 0x80 refused") << QByteArray("a\x80") << gb << T();
    QTest::newRow("gb18030 0xFF refused") << QByteArray("\xFF") << gb << T();
    QTest::newRow("gb18030 truncated four-byte refused") << QByteArray("\x81\x30\x81") << gb << T();
    // 20 lies below the range of trail bytes, which starts at 40.
    QTest::newRow("gb18030 bad trail refused") << QByteArray("\xD6\x20") << gb << T();
    QTest::newRow("cp950 big5 character") << QByteArray("\xA4\xA4") << big5 << T(u"中"_qs);
    // Codes in the user-defined area decode to private-use characters instead of being refused, so
    // files with custom glyphs still open.
    QTest::newRow("cp950 user-defined area") << QByteArray("\xFA\x40") << big5 << T(u"\uE000"_qs);
    // FF and 80, which GB18030 refuses above, are single-byte characters in code page 950. They
    // therefore cannot serve as damage in a Big5 fixture.
    QTest::newRow("cp950 0xFF") << QByteArray("\xFF") << big5 << T(u"\uF8F8"_qs);
    QTest::newRow("cp950 0x80") << QByteArray("\x80") << big5 << T(u"\u0080"_qs);
    QTest::newRow("cp950 euro sign") << QByteArray("\xA3\xE1") << big5 << T(u"€"_qs);
    QTest::newRow("cp950 truncated refused") << QByteArray("\xA4") << big5 << T();
    QTest::newRow("utf-16 le pair") << QByteArray("\x3D\xD8\x00\xDE", 4) << le << T(u"😀"_qs);
    // The high surrogate D83D is followed by the letter A and not by a low surrogate.
    QTest::newRow("utf-16 le lone high refused") << QByteArray("\x3D\xD8\x41\x00", 4) << le << T();
    QTest::newRow("utf-16 le lone low refused") << QByteArray("\x00\xDE\x41\x00", 4) << le << T();
    QTest::newRow("utf-16 le reversed pair refused")
        << QByteArray("\x00\xDE\x3D\xD8", 4) << le << T();
    QTest::newRow("utf-16 le high at end refused") << QByteArray("\x3D\xD8", 2) << le << T();
    QTest::newRow("utf-16 be reversed pair refused")
        << QByteArray("\xDE\x00\xD8\x3D", 4) << be << T();
    QTest::newRow("utf-16 odd byte refused") << QByteArray("a\0b", 3) << le << T();
    // ED A0 80 would be U+D800, and surrogates may not be encoded in UTF-8.
    QTest::newRow("utf-8 encoded surrogate refused") << QByteArray("\xED\xA0\x80") << utf8 << T();
    // C0 AF would be the slash, 2F, spread over two bytes where one is enough.
    QTest::newRow("utf-8 overlong refused") << QByteArray("\xC0\xAF") << utf8 << T();
    QTest::newRow("utf-8 truncated refused") << QByteArray("\xE4\xB8") << utf8 << T();
}

void TestTextDecoder::strictDecoding()
{
    QFETCH(QByteArray, data);
    QFETCH(TextEncoding, encoding);
    QFETCH(std::optional<QString>, expected);
    // The last argument is stripBOM. It is off here, so that the rows test decoding apart from the
    // handling of marks.
    QCOMPARE(TextDecoder::decode(data, encoding, false), expected);
}

// Fixes how many leading U+FEFF are lost, with the stripBOM flag and without it.
void TestTextDecoder::marksDroppedOnce_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<bool>("stripBOM");
    QTest::addColumn<QString>("expected");
    const QByteArray utf8Mark("\xEF\xBB\xBF");

    QTest::newRow("utf-8 mark stripped")
        << utf8Mark + "a" << TextEncoding(TextEncoding::utf8) << true << u"a"_qs;
    QTest::newRow("leading U+FEFF removed without the flag")
        << utf8Mark + "a" << TextEncoding(TextEncoding::utf8) << false << u"a"_qs;
    // Without the flag exactly one U+FEFF goes, so the second of the two stays as text.
    QTest::newRow("second mark kept without the flag")
        << utf8Mark + utf8Mark + "a" << TextEncoding(TextEncoding::utf8) << false << u"\uFEFFa"_qs;
    QTest::newRow("utf-16 le mark") << QByteArray("\xFF\xFE\x41\x00", 4)
                                    << TextEncoding(TextEncoding::utf16LE) << true << u"A"_qs;
    QTest::newRow("utf-16 be mark") << QByteArray("\xFE\xFF\x00\x41", 4)
                                    << TextEncoding(TextEncoding::utf16BE) << true << u"A"_qs;
    // 84 31 95 33 is U+FEFF in GB18030. The literal is split because a hex escape takes as many
    // hex digits as follow, and the letter a is one.
    QTest::newRow("gb18030 U+FEFF") << QByteArray("\x84\x31\x95\x33"
                                                  "a")
                                    << TextEncoding(TextEncoding::gb18030) << true << u"a"_qs;
    // A mark with nothing after it gives an empty string, which is a success and not a refusal.
    QTest::newRow("mark only") << utf8Mark << TextEncoding(TextEncoding::utf8) << true << QString();
}

void TestTextDecoder::marksDroppedOnce()
{
    QFETCH(QByteArray, data);
    QFETCH(TextEncoding, encoding);
    QFETCH(bool, stripBOM);
    QFETCH(QString, expected);
    QCOMPARE(TextDecoder::decode(data, encoding, stripBOM), std::optional<QString>(expected));
}

// Encodings that have a byte order mark get a second row with it in front, so the cuts also fall
// inside the mark.
void TestTextDecoder::streamAtEveryOffset_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    QTest::addColumn<QByteArray>("data");
    for (TextEncoding encoding : TextEncoding::allCases()) {
        const QByteArray body = encoded(textFor(encoding), converterOf(encoding));
        QTest::newRow(qPrintable(encoding.displayName())) << encoding << body;
        if (!encoding.byteOrderMark().isEmpty())
            QTest::newRow(qPrintable(encoding.displayName() + u" with mark"_qs))
                << encoding << encoding.byteOrderMark() + body;
    }
}

// Splitting anywhere, even into single bytes, gives the whole-buffer text.
void TestTextDecoder::streamAtEveryOffset()
{
    QFETCH(TextEncoding, encoding);
    QFETCH(QByteArray, data);
    // The reference for the cuts below. It is decoded with the mark stripped, because the stream
    // drops a leading mark by itself.
    const std::optional<QString> whole = TextDecoder::decode(data, encoding, true);
    QVERIFY(whole);
    // Code page 950 has no U+FEFF, so only the Unicode encodings and GB18030 carry one.
    if (encoding != TextEncoding::big5)
        QVERIFY(whole->contains(u"\uFEFF"_qs));

    // Both ends are included, so the first or the second chunk is also empty once.
    for (qsizetype cut = 0; cut <= data.size(); ++cut) {
        TextStreamDecoder stream(encoding);
        QString text = stream.decode(QByteArrayView(data).first(cut));
        text += stream.decode(QByteArrayView(data).sliced(cut));
        // The stream may still hold bytes back, so the text is complete only after finish().
        text += stream.finish();
        QCOMPARE(text, *whole);
    }
    // The hardest split: each multibyte character and each mark has to be put together from state
    // kept between calls.
    TextStreamDecoder bytewise(encoding);
    QString text;
    for (char byte : data)
        text += bytewise.decode(QByteArrayView(&byte, 1));
    text += bytewise.finish();
    QCOMPARE(text, *whole);
}

// A U+FEFF that begins a later chunk is text, not a mark.
void TestTextDecoder::streamKeepsLaterFeff()
{
    // The first chunk uses up the stream's one chance to drop a mark; the same three bytes in the
    // second chunk come out as U+FEFF.
    TextStreamDecoder stream(TextEncoding::utf8);
    QCOMPARE(stream.decode("\xEF\xBB\xBF"
                           "a"),
        u"a"_qs);
    QCOMPARE(stream.decode("\xEF\xBB\xBF"
                           "b"),
        u"\uFEFFb"_qs);
    QCOMPARE(stream.finish(), QString());

    // Here the stream begins with a letter, which comes out at once. That already ends the start
    // of the text, so a U+FEFF right after it is kept.
    TextStreamDecoder gb(TextEncoding::gb18030);
    QCOMPARE(gb.decode("a"), u"a"_qs);
    QCOMPARE(gb.decode("\x84\x31\x95\x33"
                       "b"),
        u"\uFEFFb"_qs);
}

// Covers the stretch in which the stream cannot yet tell whether its input begins with a mark, and
// what finish() does if the input ends there.
void TestTextDecoder::streamShorterThanMark()
{
    // One byte at a time, nothing may come out, neither for the unfinished mark nor for the
    // finished one.
    TextStreamDecoder mark(TextEncoding::utf8);
    QCOMPARE(mark.decode("\xEF"), QString());
    QCOMPARE(mark.decode("\xBB"), QString());
    QCOMPARE(mark.decode("\xBF"), QString());
    // As in the whole-buffer decode, one U+FEFF right after the mark goes too; later ones stay.
    QCOMPARE(mark.decode("\xEF\xBB\xBF"
                         "x"),
        u"x"_qs);
    // The x has been decoded by now, so this one is text.
    QCOMPARE(mark.decode("\xEF\xBB\xBF"), u"\uFEFF"_qs);
    QCOMPARE(mark.finish(), QString());

    // EF BB is neither a mark nor a whole character, so the end of input turns the held bytes into
    // an error.
    TextStreamDecoder partial(TextEncoding::utf8);
    QCOMPARE(partial.decode("\xEF\xBB"), QString());
    QVERIFY_THROWS_EXCEPTION(TextDecodingError, partial.finish());

    // Two bytes are fewer than the three of the UTF-8 mark, so even plain letters are held.
    // finish() has to hand them over, or very short texts would vanish.
    TextStreamDecoder letters(TextEncoding::utf8);
    QCOMPARE(letters.decode("ab"), QString());
    QCOMPARE(letters.finish(), u"ab"_qs);

    // The A is complete and comes out; D83D is kept back, since its low surrogate could arrive in
    // the next chunk.
    TextStreamDecoder cut(TextEncoding::utf16LE);
    QCOMPARE(cut.decode(QByteArray("\x41\x00\x3D\xD8", 4)), u"A"_qs);
    try {
        cut.finish();
        // Reached only if finish() does not throw; QFAIL then leaves the test.
        QFAIL("a lone high surrogate at the end decoded");
    } catch (const TextDecodingError &error) {
        QCOMPARE(error, TextDecodingError::invalidData(TextEncoding::utf16LE));
    }
}

void TestTextDecoder::fileDecodeInTinyChunks_data()
{
    QTest::addColumn<TextEncoding>("encoding");
    for (TextEncoding encoding : TextEncoding::allCases())
        QTest::newRow(qPrintable(encoding.displayName())) << encoding;
}

void TestTextDecoder::fileDecodeInTinyChunks()
{
    QFETCH(TextEncoding, encoding);
    // byteOrderMark() is empty for an encoding that has none, so one expression serves all rows.
    const QByteArray data
        = encoding.byteOrderMark() + encoded(textFor(encoding).repeated(3), converterOf(encoding));
    const QString whole = *TextDecoder::decode(data, encoding, true);
    // A character takes at most four bytes, so sizes 1 to 9 put the chunk boundaries at many
    // different places inside characters and marks.
    for (qsizetype chunk = 1; chunk <= 9; ++chunk) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        // The size is handed over separately from the device, and the empty braces stand for no
        // progress callback.
        const DecodedTextFile file
            = TextDecoder::decodeDevice(buffer, double(data.size()), encoding, {}, chunk);
        QCOMPARE(file.text, whole);
        QCOMPARE(file.encodingName(), encoding.displayName());
    }
}

// Sets the border between damage that is repaired, with U+FFFD for each bad sequence, and damage
// that makes the file refused.
void TestTextDecoder::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<std::optional<TextEncoding>>("forced");
    // Null when the file is refused.
    QTest::addColumn<std::optional<QString>>("expected");
    // Holds the encoding's display name when the file opens and the full error message when it is
    // refused.
    QTest::addColumn<QString>("encodingOrError");
    using E = std::optional<TextEncoding>;
    using T = std::optional<QString>;
    const QString fffd(QChar(0xFFFD));
    // About 200 KB: four 64 KiB windows in every encoding.
    const QString novel = repeated(simplified, 70000);
    const QString novelTraditional = repeated(traditional, 70000);
    const QString gbName = TextEncoding(TextEncoding::gb18030).displayName();

    const QByteArray gb = encoded(novel, "gb18030");
    QTest::newRow("gb18030 cut final character") << gb + "\xD6" << E() << T(novel + fffd) << gbName;
    // Two leftover bytes give a single U+FFFD: the count goes by broken sequence, not by byte.
    QTest::newRow("gb18030 cut four-byte final character")
        << gb + "\x81\x30" << E() << T(novel + fffd) << gbName;
    QTest::newRow("utf-8 cut final character")
        << encoded(novel, "UTF-8") + "\xE4\xB8" << E() << T(novel + fffd) << u"UTF-8"_qs;
    QTest::newRow("big5 cut final character")
        << encoded(novelTraditional, "windows-950-2000") + "\xA4" << E()
        << T(novelTraditional + fffd) << u"Big5"_qs;
    // 2D is half of a UTF-16 unit. The mark in front fixes the encoding, so only the repair is
    // tested.
    QTest::newRow("utf-16 le cut final unit") << QByteArray("\xFF\xFE") + encoded(novel, "UTF-16LE")
            + "\x2D" << E() << T(novel + fffd) << u"UTF-16 LE"_qs;
    QTest::newRow("utf-16 be high surrogate last")
        << QByteArray("\xFE\xFF") + encoded(novel, "UTF-16BE") + "\xD8\x3D" << E()
        << T(novel + fffd) << u"UTF-16 BE"_qs;
    // One bad sequence in four bytes would be far too much as stray damage, but a character cut
    // off by the end of the file is still repaired.
    QTest::newRow("tiny utf-8 file cut") << QByteArray("\xE4\xB8\xAD\xE4") << E(TextEncoding::utf8)
                                         << T(u"中"_qs + fffd) << u"UTF-8"_qs;

    {
        // Two stray bytes, one inside the detection head and one beyond it.
        const QString a = novel.left(500), b = novel.mid(500, 60000), c = novel.mid(60500);
        // The first stray byte comes after 500 characters, within the first 1000 bytes. The second
        // comes after 60500, at roughly 119000, well past the 65536-byte head, so detection never
        // sees it.
        const QByteArray bytes = encoded(a, "gb18030") + "\x80" + encoded(b, "gb18030") + "\x80"
            + encoded(c, "gb18030");
        QTest::newRow("gb18030 stray bytes in and beyond the head")
            << bytes << E() << T(a + fffd + b + fffd + c) << gbName;
        // Forcing the encoding must give the same repaired text as detecting it.
        QTest::newRow("forced gb18030 stray bytes")
            << bytes << E(TextEncoding::gb18030) << T(a + fffd + b + fffd + c) << gbName;
        // FF becomes one U+FFFD but C0 AF two: C0 can never start a character, and AF is then a
        // continuation byte without a lead.
        const QByteArray utf8
            = encoded(a, "UTF-8") + "\xFF" + encoded(b, "UTF-8") + "\xC0\xAF" + encoded(c, "UTF-8");
        QTest::newRow("utf-8 stray and overlong bytes")
            << utf8 << E() << T(a + fffd + b + fffd + fffd + c) << u"UTF-8"_qs;
    }
    {
        // A 1 MiB book with one character overwritten by a letter inside the detection head:
        // its two leftover bytes are two bad sequences, few for sixteen 64 KiB windows.
        const QString book = repeated(simplified, 360000);
        // Character 10000 is near byte 30000 in UTF-8, well inside the head.
        const qsizetype at = 10000;
        QByteArray bytes = encoded(book.left(at), "UTF-8");
        // The byte offset at which the chosen character starts, noted before the rest is appended.
        const qsizetype overwritten = bytes.size();
        bytes += encoded(book.mid(at), "UTF-8");
        // 1048576 bytes are sixteen windows of 65536, the size the row relies on.
        QVERIFY(bytes.size() >= 1048576);
        // The character must take three bytes, so that writing one letter over the first leaves
        // two stray continuation bytes.
        QCOMPARE(encoded(book.mid(at, 1), "UTF-8").size(), 3);
        bytes[overwritten] = 'x';
        // The letter takes the place of the lead byte, each leftover byte becomes U+FFFD, and the
        // text goes on with the next character.
        const QString repaired = book.left(at) + u'x' + fffd + fffd + book.mid(at + 1);
        QTest::newRow("utf-8 book overwritten in the head")
            << bytes << E() << T(repaired) << u"UTF-8"_qs;
        QTest::newRow("forced utf-8 book overwritten in the head")
            << bytes << E(TextEncoding::utf8) << T(repaired) << u"UTF-8"_qs;
    }
    {
        // The head is clean; beyond it a bad byte every few hundred bytes.
        QByteArray bytes = gb;
        // Starts at 80000, past the 65536-byte head, so detection still answers GB18030. The
        // refusal then has to come from decoding, as invalidData and not as an unknown encoding.
        for (qsizetype at = 80000; at + 1 < bytes.size(); at += 400)
            bytes[at] = '\x80';
        QTest::newRow("gb18030 bad every 400 bytes beyond the head")
            << bytes << E() << T()
            << TextDecodingError::invalidData(TextEncoding::gb18030).localizedDescription();
        QByteArray everywhere = gb;
        // Starts at 100, so the head is damaged too and detection itself gives up. The forced row
        // with the same bytes skips detection and so ends in invalidData.
        for (qsizetype at = 100; at + 1 < everywhere.size(); at += 300)
            everywhere[at] = '\x80';
        QTest::newRow("gb18030 bad every 300 bytes")
            << everywhere << E() << T()
            << TextDecodingError::unknownEncoding().localizedDescription();
        QTest::newRow("forced gb18030 bad every 300 bytes")
            << everywhere << E(TextEncoding::gb18030) << T()
            << TextDecodingError::invalidData(TextEncoding::gb18030).localizedDescription();
    }
    {
        // Two bad sequences in a file of one 64 KiB window are more than isolated.
        const QString small = novel.left(20000);
        // The final 80 is a complete bad byte in GB18030, not the start of a cut character, so it
        // counts as ordinary damage.
        const QByteArray bytes = encoded(small.left(100), "gb18030") + "\x80"
            + encoded(small.mid(100), "gb18030") + "\x80";
        QTest::newRow("two bad bytes in one window")
            << bytes << E(TextEncoding::gb18030) << T()
            << TextDecodingError::invalidData(TextEncoding::gb18030).localizedDescription();
        // One bad byte in fewer than a thousand is more than 0.1 %.
        QTest::newRow("one bad byte in a tiny file")
            << QByteArray("abc\x80"
                          "def")
            << E(TextEncoding::gb18030) << T()
            << TextDecodingError::invalidData(TextEncoding::gb18030).localizedDescription();
    }
}

// Runs each row through a real file and then through the whole-buffer overload, which must open or
// refuse the same data with the same text.
void TestTextDecoder::damagedFiles()
{
    QFETCH(QByteArray, data);
    QFETCH(std::optional<TextEncoding>, forced);
    QFETCH(std::optional<QString>, expected);
    QFETCH(QString, encodingOrError);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"damaged.txt"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    QList<double> reports;
    try {
        const DecodedTextFile decoded = TextDecoder::decodeFile(
            file.fileName(), forced, [&](double p) { reports.append(p); });
        // Getting here means that decoding succeeded, which is wrong for a row without expected
        // text.
        QVERIFY2(expected, "a badly damaged file opened");
        QCOMPARE(decoded.encodingName(), encodingOrError);
        // Sizes are compared first, because a difference in length is easier to read than two long
        // texts.
        QCOMPARE(decoded.text.size(), expected->size());
        QCOMPARE(decoded.text, *expected);
        QCOMPARE(reports.last(), 1.0);
    } catch (const TextDecodingError &error) {
        QVERIFY2(!expected, qPrintable(error.localizedDescription()));
        QCOMPARE(error.localizedDescription(), encodingOrError);
        // A refused file must never have reported completion, or a caller watching progress would
        // take it as done.
        QVERIFY(!reports.contains(1.0));
    }
    // The whole-buffer decode forgives the same damage.
    const std::optional<DecodedText> whole = TextDecoder::decode(data, forced);
    QCOMPARE(whole.has_value(), expected.has_value());
    if (whole)
        QCOMPARE(whole->text, *expected);
    // Nothing is written back.
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is opened again to show that the repair exists only in the decoded text and the
    // bytes on disk are as written.
    QCOMPARE(file.readAll(), data);
}

// The same damaged bytes give the same text every time and at any chunk size, so offsets
// stored against it stay valid.
void TestTextDecoder::damageIsDeterministic()
{
    const QString novel = repeated(simplified, 70000);
    // One cut sequence sits in the middle, where the next character interrupts it, and one at the
    // very end. The two reach the repair in different situations.
    QByteArray data = encoded(novel.left(700), "UTF-8") + "\xE4\xB8"
        + encoded(novel.mid(700), "UTF-8") + "\xF0\x9F\x98";
    std::optional<QString> first;
    // Sizes 1, 2, 3 and 7 split the broken sequences themselves. The default size comes twice, to
    // show that a repeated run gives the same text.
    for (qsizetype chunk : { qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(7),
             qsizetype(4096), TextDecoder::readChunkSize, TextDecoder::readChunkSize }) {
        QBuffer buffer;
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        const DecodedTextFile file
            = TextDecoder::decodeDevice(buffer, double(data.size()), std::nullopt, {}, chunk);
        QCOMPARE(file.encoding, TextEncoding::utf8);
        if (!first)
            first = file.text;
        QCOMPARE(file.text, *first);
    }
    // Agreement between the runs is not enough: the text must also have exactly one U+FFFD for
    // each broken sequence.
    QCOMPARE(*first, novel.left(700) + QChar(0xFFFD) + novel.mid(700) + QChar(0xFFFD));
    QCOMPARE(TextDecoder::decode(data, std::nullopt)->text, *first);
}

void TestTextDecoder::fileDecodeForced_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<TextEncoding>("forced");
    QTest::addColumn<QString>("expected");

    QTest::newRow("forced utf-16 le drops its mark")
        << QByteArray("\xFF\xFE\x2D\x4E", 4) << TextEncoding(TextEncoding::utf16LE) << u"中"_qs;
    // Read as big endian, FF FE is U+FFFE and not a mark, so it stays in the text.
    QTest::newRow("forced utf-16 be reads an le mark as text") << QByteArray("\xFF\xFE\x4E\x2D",
        4) << TextEncoding(TextEncoding::utf16BE) << u"\uFFFE中"_qs;
    // EF BB are the first two bytes of the UTF-8 mark, but in GB18030 they are the character 锘 and
    // must be kept.
    QTest::newRow("forced gb18030 drops no bytes")
        << QByteArray("\xEF\xBB\xD6\xD0") << TextEncoding(TextEncoding::gb18030) << u"锘中"_qs;
    QTest::newRow("forced big5 drops no bytes")
        << QByteArray("\xFE\xA1\xA4\xA4") << TextEncoding(TextEncoding::big5) << u"\uE2B3中"_qs;
}

void TestTextDecoder::fileDecodeForced()
{
    QFETCH(QByteArray, data);
    QFETCH(TextEncoding, forced);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"book.txt"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(data);
    file.close();
    const DecodedTextFile decoded = TextDecoder::decodeFile(file.fileName(), forced);
    // Compares text and encoding together. The extra parentheses keep the comma inside the braces
    // from splitting the macro's arguments.
    QCOMPARE(decoded, (DecodedTextFile{ expected, forced }));
}

// No partial text and no final progress once a later chunk proves the encoding wrong.
void TestTextDecoder::forcedEncodingThatDoesNotFit()
{
    // 5000 ASCII bytes fill the first 4096-byte chunk, which is valid UTF-8. The GB18030 bytes
    // begin in the second, after progress has already been reported.
    QByteArray data = QByteArray(5000, 'a') + encoded(repeated(simplified, 2000), "gb18030");
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QList<double> reports;
    try {
        TextDecoder::decodeDevice(
            buffer, double(data.size()), TextEncoding::utf8, [&](double p) { reports.append(p); },
            4096);
        QFAIL("GB18030 bytes decoded as UTF-8");
    } catch (const TextDecodingError &error) {
        QCOMPARE(error, TextDecodingError::invalidData(TextEncoding::utf8));
        QVERIFY(error.localizedDescription().contains(u"UTF-8"_qs));
    }
    // Shows that the failure came after some progress, without which the next check would have
    // nothing to look at.
    QVERIFY(!reports.isEmpty());
    QVERIFY(reports.last() < 1.0);

    // Forced UTF-8 on a file with a UTF-16 mark stays UTF-8.
    QTemporaryDir dir;
    QFile file(dir.filePath(u"marked.txt"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The mark contradicts the forced encoding. The choice of the caller wins, and the result is
    // an error instead of a silent switch to UTF-16.
    file.write(QByteArray("\xFF\xFE") + encoded(english, "UTF-16LE"));
    file.close();
    try {
        TextDecoder::decodeFile(file.fileName(), TextEncoding::utf8);
        QFAIL("a UTF-16 file decoded as UTF-8");
    } catch (const TextDecodingError &error) {
        QCOMPARE(error, TextDecodingError::invalidData(TextEncoding::utf8));
    }
}

void TestTextDecoder::progressNeverDecreases()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"novel.txt"_qs);
    // Three and a bit chunks of 1 MiB, with characters across the chunk boundaries.
    const QString text = repeated(simplified, 1700000);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(encoded(text, "gb18030"));
    file.close();
    // Guards the fixture: with fewer chunks the checks on the order of reports would mean little.
    QVERIFY(file.size() > 3 * TextDecoder::readChunkSize);

    QList<double> reports;
    const DecodedTextFile decoded
        = TextDecoder::decodeFile(path, std::nullopt, [&](double p) { reports.append(p); });
    QCOMPARE(decoded.encoding, TextEncoding::gb18030);
    QCOMPARE(decoded.text, text);
    // Rounds up, so a partly filled last chunk counts as one: about 3.36 million bytes in chunks
    // of 1048576 make 4.
    const qsizetype chunks
        = (file.size() + TextDecoder::readChunkSize - 1) / TextDecoder::readChunkSize;
    // One report for each chunk and a closing one, so 5 for 4 chunks.
    QCOMPARE(reports.size(), chunks + 1);
    for (qsizetype i = 1; i < reports.size(); ++i)
        QVERIFY(reports[i] >= reports[i - 1]);
    QVERIFY(reports.first() > 0.0);
    QCOMPARE(reports.last(), 1.0);
}

void TestTextDecoder::emptyFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"empty.txt"_qs);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Opening for writing and closing again leaves a file of zero bytes.
    file.close();

    QList<double> reports;
    DecodedTextFile decoded
        = TextDecoder::decodeFile(path, std::nullopt, [&](double p) { reports.append(p); });
    QCOMPARE(decoded, (DecodedTextFile{ QString(), TextEncoding::utf8 }));
    // With no chunks to read, completion is still reported, exactly once.
    QCOMPARE(reports, QList<double>({ 1.0 }));

    // A forced encoding is kept for an empty file, where detection would have said UTF-8.
    decoded = TextDecoder::decodeFile(path, TextEncoding::big5);
    QCOMPARE(decoded.encodingName(), u"Big5"_qs);
    QVERIFY(decoded.text.isEmpty());
}

void TestTextDecoder::unreadableFiles()
{
    QTemporaryDir dir;
    // A missing file and a directory must both end in the same error, so a caller needs no
    // separate handling.
    for (const QString &path : { dir.filePath(u"missing.txt"_qs), dir.path() }) {
        try {
            TextDecoder::decodeFile(path, TextEncoding::utf8);
            QFAIL(qPrintable(u"decoded "_qs + path));
        } catch (const TextDecodingError &error) {
            QCOMPARE(error, TextDecodingError::unreadableFile());
        }
    }
}

void TestTextDecoder::deviceFaults_data()
{
    QTest::addColumn<QByteArray>("data");
    // The size told to the decoder, independent of what the device really holds. The second row
    // uses this to claim 4096 bytes for an empty device.
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("failHead");
    QTest::addColumn<bool>("failSeek");
    QTest::addColumn<qint64>("failChunkAt");
    const QByteArray text(10000, 'a');
    QTest::newRow("head read fails") << text << 10000.0 << true << false << qint64(-1);
    QTest::newRow("no bytes although the size is positive")
        << QByteArray() << 4096.0 << false << false << qint64(-1);
    QTest::newRow("move back fails") << text << 10000.0 << false << true << qint64(-1);
    QTest::newRow("first chunk read fails") << text << 10000.0 << false << false << qint64(0);
    // Reads are 1024 bytes long, so three succeed and the fourth, at 3072, fails after part of the
    // text has been decoded.
    QTest::newRow("later chunk read fails") << text << 10000.0 << false << false << qint64(3000);
}

void TestTextDecoder::deviceFaults()
{
    QFETCH(QByteArray, data);
    QFETCH(double, size);
    QFETCH(bool, failHead);
    QFETCH(bool, failSeek);
    QFETCH(qint64, failChunkAt);
    FaultyDevice device(data, failHead, failSeek, failChunkAt);
    QList<double> reports;
    try {
        // The data is plain ASCII and the encoding is forced, so nothing but the device can make
        // this fail.
        TextDecoder::decodeDevice(
            device, size, TextEncoding::utf8, [&](double p) { reports.append(p); }, 1024);
        QFAIL("a failing device decoded");
    } catch (const TextDecodingError &error) {
        QCOMPARE(error, TextDecodingError::unreadableFile());
    }
    QVERIFY(!reports.contains(1.0));
}

void TestTextDecoder::unknownEncodingFile()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"latin1.txt"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Twenty repeats give enough accented letters that they cannot pass for isolated damage in
    // some other encoding.
    file.write(encoded(
        u"Le café était fermé près de l'église où est né André. "_qs.repeated(20), "ISO-8859-1"));
    file.close();
    try {
        TextDecoder::decodeFile(file.fileName());
        QFAIL("Latin-1 text was given an encoding");
    } catch (const TextDecodingError &error) {
        QCOMPARE(error, TextDecodingError::unknownEncoding());
    }
}

void TestTextDecoder::wholeBuffer()
{
    // Empty input gives a value holding an empty text, not a null optional, which would mean
    // refusal.
    QCOMPARE(TextDecoder::decode(QByteArray(), std::nullopt),
        std::optional<DecodedText>(DecodedText{ QString(), u"UTF-8"_qs }));
    QCOMPARE(
        TextDecoder::decode(QByteArray(), TextEncoding::utf16BE)->encodingName, u"UTF-16 BE"_qs);
    QCOMPARE(TextDecoder::decode(
                 QByteArray("\xEF\xBB\xBF") + encoded(simplified, "UTF-8"), std::nullopt),
        std::optional<DecodedText>(DecodedText{ simplified, u"UTF-8"_qs }));
    QCOMPARE(TextDecoder::decode(encoded(simplified, "gb18030"), std::nullopt)->encodingName,
        u"GB18030"_qs);
    // Chinese GB18030 bytes are full of malformed UTF-8 sequences, so a forced mismatch is refused
    // even though detection would have found the right encoding.
    QVERIFY(!TextDecoder::decode(encoded(simplified, "gb18030"), TextEncoding::utf8));
    QVERIFY(!TextDecoder::decode(QByteArray(300, '\0'), std::nullopt));
}

void TestTextDecoder::messages_data()
{
    // An index into the errors array in messages(), whose order must match these rows.
    QTest::addColumn<int>("which");
    QTest::addColumn<QString>("message");
    QTest::newRow("invalid data gb18030")
        << 0 << u"无法用 GB18030 解码这个 TXT 文件，请尝试其他编码。"_qs;
    // The name inside the message has to be the display name, with its space, as users see it
    // elsewhere.
    QTest::newRow("invalid data utf-16 le")
        << 1 << u"无法用 UTF-16 LE 解码这个 TXT 文件，请尝试其他编码。"_qs;
    QTest::newRow("unreadable") << 2 << u"无法读取这个 TXT 文件。"_qs;
    QTest::newRow("unknown") << 3 << u"无法识别这个 TXT 文件的编码，请在导入时手动选择编码。"_qs;
}

void TestTextDecoder::messages()
{
    QFETCH(int, which);
    QFETCH(QString, message);
    // Built in the order that the which column counts in.
    const TextDecodingError errors[] = {
        TextDecodingError::invalidData(TextEncoding::gb18030),
        TextDecodingError::invalidData(TextEncoding::utf16LE),
        TextDecodingError::unreadableFile(),
        TextDecodingError::unknownEncoding(),
    };
    QCOMPARE(errors[which].localizedDescription(), message);
    // what() must carry the same message as UTF-8, so code that catches only std::exception can
    // still show it.
    QCOMPARE(QString::fromUtf8(errors[which].what()), message);
    // Two errors of the same kind differ when their encodings do; the comparisons in the tests
    // above depend on this.
    QVERIFY(!(errors[0] == errors[1]));
}

// The guiless main sets up a QCoreApplication only, so the tests run without a display. The moc
// file is included below because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_GUILESS_MAIN(TestTextDecoder)
#include "tst_textdecoder.moc"
