// The library index: the strict JSON reader on any bytes, and the book list's round trip (what
// decodes encodes, and that encoding decodes back to the same books and the same bytes).
#include "FuzzSupport.h"

#include "Book.h"
#include "Error.h"
#include "JsonValue.h"

using namespace quillmere;

namespace {

// Walks the whole tree so every value is touched.
qsizetype weight(const JsonValue &value, int depth = 0)
{
    FUZZ_CHECK(depth < 100000);
    qsizetype total = 1 + value.string().size();
    for (const JsonValue &item : value.items())
        total += weight(item, depth + 1);
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzing::bytesOf(data, size);
    try {
        const JsonValue value = JsonValue::parse(bytes);
        FUZZ_CHECK(weight(value) > 0);
    } catch (const JsonError &error) {
        FUZZ_CHECK(error.kind() == JsonError::Kind::Decoding);
    }

    QList<Book> books;
    try {
        books = Book::decodeList(bytes);
    } catch (const JsonError &) {
        return 0;
    }
    QByteArray encoded;
    try {
        encoded = Book::encodeList(books);
    } catch (const JsonError &) {
        fuzzing::fail("a decoded book list cannot be encoded");
    }
    QList<Book> again;
    try {
        again = Book::decodeList(encoded);
    } catch (const JsonError &) {
        fuzzing::fail("an encoded book list does not decode");
    }
    FUZZ_CHECK(again == books);
    FUZZ_CHECK(Book::encodeList(again) == encoded);
    return 0;
}
