#pragma once

namespace quillmere {

// How the process keeps its heap so that a closed book gives its memory back. A reader lays a
// large text out on several threads; under glibc's default policy every large block freed
// raises the size below which blocks come from the threads' own heaps, and with it the free
// space those heaps keep, so each book opened leaves tens of megabytes behind. A fixed policy,
// set before the first thread starts, keeps large blocks mapped on their own and the heaps
// trimmed.
void useReaderHeapPolicy();

// Hands pages freed since the last call back to the system, once pending deletions have run
// (a reader's view and its text go when the reader's objects are deleted).
void releaseFreedMemorySoon();

} // namespace quillmere
