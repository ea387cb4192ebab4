#include "ReaderMemory.h"

#include <QCoreApplication>
#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quillmere {

void useReaderHeapPolicy()
{
#if defined(__GLIBC__)
    // Blocks from 128 KB are mapped on their own and unmapped when freed; a heap keeps at most
    // 4 MB free at its top.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 4 * 1024 * 1024);
#endif
}

void releaseFreedMemorySoon()
{
#if defined(__GLIBC__)
    if (!QCoreApplication::instance())
        return;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { malloc_trim(0); });
#endif
}

} // namespace quillmere
