#pragma once

#include "TextChapter.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillmere {

// What one background pass over a TXT book hands back: the text ready to show with its
// encoding and chapters, or the message of the failure panel.
struct TxtLoadOutcome
{
    QString text;
    QString encodingName;
    QList<TextChapter> chapters;
    std::optional<QString> errorMessage;
};

} // namespace quillmere
