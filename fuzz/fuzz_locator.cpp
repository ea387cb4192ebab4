// Stored EPUB places: what reads as a locator writes back, and that text reads as the same one.
#include "FuzzSupport.h"

#include "Locator.h"

using namespace quillmere;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Locator> locator = Locator::fromJson(text);
    if (!locator)
        return 0;
    const std::optional<QString> json = locator->toJson();
    FUZZ_CHECK(json);
    const std::optional<Locator> again = Locator::fromJson(*json);
    FUZZ_CHECK(again);
    FUZZ_CHECK(*again == *locator);
    FUZZ_CHECK(again->toJson() == json);
    return 0;
}
