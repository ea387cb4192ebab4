// An EPUB straight from raw bytes: the zip reader (caps, CRCs, names) and the package on top.
#include "EpubExercise.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = fuzzing::writeScratch(fuzzing::bytesOf(data, size), ".epub");
    try {
        fuzzing::readAllEntries(*Archive::open(path));
    } catch (const PublicationError &error) {
        FUZZ_CHECK(error.kind() == PublicationError::Kind::unreadable
            || error.kind() == PublicationError::Kind::invalid);
    }
    fuzzing::exercisePublication(path);
    return 0;
}
