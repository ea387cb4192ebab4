/*
 * Carries the reason a decode failed, built through one factory per kind so that an encoding is
 * present exactly when the kind is invalidData.
 */
#pragma once

#include "Error.h"
#include "TextEncoding.h"

#include <optional>

namespace quillmere {

// Why a TXT file could not be turned into text.
class TextDecodingError : public Error
{
public:
    enum class Kind { invalidData, unreadableFile, unknownEncoding };

    static TextDecodingError invalidData(TextEncoding encoding)
    {
        return TextDecodingError(Kind::invalidData, encoding);
    }
    static TextDecodingError unreadableFile() { return TextDecodingError(Kind::unreadableFile); }
    static TextDecodingError unknownEncoding() { return TextDecodingError(Kind::unknownEncoding); }

    Kind kind() const { return m_kind; }
    // The encoding that did not fit; only for invalidData.
    std::optional<TextEncoding> encoding() const { return m_encoding; }

    QString localizedDescription() const override;

    // Two invalidData errors are equal only when their encodings match too; for the other kinds
    // both optionals are empty and the kind decides.
    friend bool operator==(const TextDecodingError &a, const TextDecodingError &b)
    {
        return a.m_kind == b.m_kind && a.m_encoding == b.m_encoding;
    }

private:
    // Private, so that kind and encoding can be paired only by the factories above.
    explicit TextDecodingError(Kind kind, std::optional<TextEncoding> encoding = std::nullopt)
        : m_kind(kind)
        , m_encoding(encoding)
    {
    }

    Kind m_kind;
    // Empty for unreadableFile and unknownEncoding; check it before dereferencing.
    std::optional<TextEncoding> m_encoding;
};

} // namespace quillmere
