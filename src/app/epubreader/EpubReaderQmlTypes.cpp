/*
 * Makes the reader's controller creatable from QML and its page bridge known there by name, once
 * per process however often it is called.
 */
#include "EpubReaderQmlTypes.h"

#include "EpubPageBridge.h"
#include "EpubReaderController.h"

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
    // QML can name this type but not create one; the string is the error it reports.
    qmlRegisterUncreatableType<EpubPageBridge>(
        uri, 1, 0, "EpubPageBridge", QStringLiteral("provided by EpubReaderController"));
}

} // namespace quillmere
