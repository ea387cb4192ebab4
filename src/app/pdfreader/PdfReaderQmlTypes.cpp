/*
 * Makes the reader's C++ classes usable from QML by registering them under one module, "Quillmere"
 * 1.0.
 */
#include "PdfReaderQmlTypes.h"

#include "PdfPageItem.h"
#include "PdfReaderController.h"
#include "PdfViewLayout.h"
#include "PdfVisiblePages.h"

#include <QQmlEngine>

namespace quillmere {

void registerPdfReaderQmlTypes()
{
    // Later calls return here, so the types are registered once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Quillmere";
    qmlRegisterType<PdfReaderController>(uri, 1, 0, "PdfReaderController");
    qmlRegisterType<PdfPageItem>(uri, 1, 0, "PdfPageItem");
    qmlRegisterType<PdfVisiblePages>(uri, 1, 0, "PdfVisiblePages");
    // QML may name this type but not instantiate it; the string is the error shown when it tries.
    qmlRegisterUncreatableType<PdfViewLayout>(
        uri, 1, 0, "PdfViewLayout", QStringLiteral("provided by PdfReaderController"));
}

} // namespace quillmere
