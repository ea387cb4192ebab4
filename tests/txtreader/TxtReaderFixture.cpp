/*
 * Supplies reader tests with imported books, running controllers and sample text in a chosen
 * encoding. The usual path is encoded() to make bytes, addBook() to write and import them, then
 * open() or openLoaded() to get a controller for the Book. Everything works on the one AppState
 * passed to the constructor, which is reloaded after each library change made here.
 */
#include "TxtReaderFixture.h"

#include "AppState.h"
#include "BookLibrary.h"
#include "TxtReaderController.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <unicode/ucnv.h>

namespace quillmere {

TxtReaderFixture::TxtReaderFixture(AppState &appState)
    : m_appState(appState)
{
}

Book TxtReaderFixture::addBook(
    const QByteArray &bytes, std::optional<TextEncoding> encoding, const QString &title)
{
    // A folder per book, so the title is the file name as given.
    const QString folder = m_sources.filePath(QString::number(++m_counter));
    QDir().mkpath(folder);
    const QString path = folder + u'/' + title + QStringLiteral(".txt");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a fixture book");
    // Closing flushes the buffered bytes, so the import reads the complete file.
    file.close();
    Book book = m_appState.library().importBook(path, true, encoding);
    m_appState.reload();
    return book;
}

void TxtReaderFixture::replace(const Book &book)
{
    m_appState.library().update(book);
    m_appState.reload();
}

std::optional<Book> TxtReaderFixture::stored(const QUuid &id) const
{
    return m_appState.library().book(id);
}

std::unique_ptr<TxtReaderController> TxtReaderFixture::open(const Book &book)
{
    auto reader = std::make_unique<TxtReaderController>(m_appState, book);
    reader->appear();
    return reader;
}

// A timeout only warns; the caller still receives the reader, possibly still loading.
std::unique_ptr<TxtReaderController> TxtReaderFixture::openLoaded(const Book &book)
{
    auto reader = open(book);
    if (!waitForLoad(*reader))
        qWarning("the reader did not finish loading");
    return reader;
}

bool waitForLoad(TxtReaderController &controller)
{
    return QTest::qWaitFor([&] { return !controller.isLoading(); }, 10000);
}

QByteArray encoded(const QString &text, TextEncoding encoding)
{
    UErrorCode status = U_ZERO_ERROR;
    // ICU calls do nothing once status holds a failure, so the single check after closing covers
    // opening, callback and conversion.
    UConverter *converter = ucnv_open(encoding.converterName(), &status);
    // A character the encoding lacks fails the fixture instead of turning into "?".
    ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    // Four bytes per UTF-16 unit plus 16 spare, so 10 units get 56 bytes. A buffer that is still
    // too small sets a failure status and ends in qFatal.
    QByteArray bytes(text.size() * 4 + 16, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(converter, bytes.data(), int32_t(bytes.size()),
        reinterpret_cast<const UChar *>(text.constData()), int32_t(text.size()), &status);
    ucnv_close(converter);
    if (U_FAILURE(status))
        qFatal("cannot encode a fixture");
    // Drops the uninitialized tail beyond the n bytes written.
    bytes.truncate(n);
    return bytes;
}

QString chinesePassage()
{
    return QStringLiteral("第一章 桃花源\n\n晋太元中，武陵人捕鱼为业。缘溪行，忘路之远近。"
                          "忽逢桃花林，夹岸数百步，中无杂树，芳草鲜美，落英缤纷。\n\n"
                          "第二章 归来\n\n渔人甚异之，复前行，欲穷其林。\n");
}

QString traditionalPassage()
{
    // Traditional characters let this text be encoded as Big5, which lacks simplified forms such
    // as 渔 in the other passage.
    return QStringLiteral("第一章 桃花源\n\n晉太元中，武陵人捕魚為業。緣溪行，忘路之遠近。"
                          "忽逢桃花林，夾岸數百步，中無雜樹，芳草鮮美，落英繽紛。\n");
}

} // namespace quillmere
