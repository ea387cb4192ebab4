#include "EpubReaderQmlTypes.h"

#include "EpubPageBridge.h"
#include "EpubReaderController.h"
#include "EpubSearchSession.h"

#include <QQmlEngine>

namespace quillmere {

void registerEpubReaderQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Quillmere";
    qmlRegisterType<EpubReaderController>(uri, 1, 0, "EpubReaderController");
    qmlRegisterUncreatableType<EpubSearchSession>(
        uri, 1, 0, "EpubSearchSession", QStringLiteral("provided by EpubReaderController"));
    qmlRegisterUncreatableType<EpubPageBridge>(
        uri, 1, 0, "EpubPageBridge", QStringLiteral("provided by EpubReaderController"));
}

} // namespace quillmere
