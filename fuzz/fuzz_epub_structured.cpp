// A well-formed zip whose container, package, navigation, NCX and encryption documents are the
// input, so the fuzzer spends its time in the XML and reference handling rather than in the zip
// reader.
#include "EpubExercise.h"
#include "StructuredEpub.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> parts = fuzzing::structuredParts(fuzzing::bytesOf(data, size));
    const QString path = fuzzing::scratchPath(".epub");
    if (!fuzzing::structuredEpub(parts).write(path))
        fuzzing::fail("cannot write the scratch book");
    fuzzing::exercisePublication(path);
    return 0;
}
