#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmere {

// What the package document says about the book, as written (nothing trimmed).
struct PublicationMetadata
{
    std::optional<QString> title; // the "main" title, else the first
    QStringList authors; // creators without a role or with the role "aut", in order
    std::optional<QString> language; // the first language
    QString identifier; // the unique identifier, empty when none
};

} // namespace quillmere
