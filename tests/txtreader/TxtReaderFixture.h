#pragma once

#include "Book.h"
#include "TextEncoding.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace quillmere {

class AppState;
class TxtReaderController;

// Books put straight into a library, and readers opened on them the way the shelf does.
class TxtReaderFixture
{
public:
    explicit TxtReaderFixture(AppState &appState);

    AppState &appState() { return m_appState; }

    // A TXT book holding these bytes; every call gives a new book, also for equal bytes.
    Book addBook(const QByteArray &bytes, std::optional<TextEncoding> encoding = std::nullopt,
        const QString &title = QStringLiteral("测试"));
    // The stored record replaced, e.g. with another file name or a saved position.
    void replace(const Book &book);
    std::optional<Book> stored(const QUuid &id) const;

    // A reader that has appeared, not yet waited for.
    std::unique_ptr<TxtReaderController> open(const Book &book);
    // A reader whose first load has ended (text or failure); fails the test on a timeout.
    std::unique_ptr<TxtReaderController> openLoaded(const Book &book);

private:
    AppState &m_appState;
    QTemporaryDir m_sources;
    int m_counter = 0;
};

// Text encoded with ICU's converter for the encoding (what the decoder reads back).
QByteArray encoded(const QString &text, TextEncoding encoding);

// A short Chinese passage, long enough for detection to settle on its encoding.
QString chinesePassage();
// The same in traditional characters, for Big5.
QString traditionalPassage();

// Waits for the controller's running load to end; false on a timeout.
bool waitForLoad(TxtReaderController &controller);

} // namespace quillmere
