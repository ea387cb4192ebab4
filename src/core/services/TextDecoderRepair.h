#pragma once

#include <QByteArrayView>
#include <QString>

struct UConverter;

namespace quillmere {

// How much damage a book may have and still open: a cut final character, or isolated bad
// sequences, on average at most one per 64 KiB and never more than 0.1 % of the bytes.
struct TextDamage
{
    qsizetype badSequences = 0;
    qsizetype badBytes = 0;
    bool cutAtEnd = false;

    bool isAllowedIn(qsizetype totalBytes) const;
};

// Decodes a stream of bytes with each undecodable sequence turned into U+FFFD, and counts them.
// The converter keeps a cut character between calls, so the text never depends on the chunks.
class TextRepairingConverter
{
public:
    explicit TextRepairingConverter(const char *converterName);
    ~TextRepairingConverter();
    TextRepairingConverter(const TextRepairingConverter &) = delete;
    TextRepairingConverter &operator=(const TextRepairingConverter &) = delete;

    bool isValid() const { return m_converter != nullptr; }
    // Appends the text of bytes; last flushes a cut character at the end as one U+FFFD.
    void append(QByteArrayView bytes, bool last, QString &out);
    const TextDamage &damage() const { return m_damage; }

private:
    UConverter *m_converter = nullptr;
    TextDamage m_damage;
};

} // namespace quillmere
