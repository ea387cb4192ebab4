/*
 * Keeps one process-wide count of open outside dialogs, which closing never takes below zero.
 */
#include "OwnDialogs.h"

namespace quillmere {

namespace {
int openCount = 0; // main thread only
}

void OwnDialogs::opened()
{
    ++openCount;
}

void OwnDialogs::closed()
{
    if (openCount > 0)
        --openCount;
}

bool OwnDialogs::anyOpen()
{
    return openCount > 0;
}

} // namespace quillmere
