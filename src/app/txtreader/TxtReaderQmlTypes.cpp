/*
 * Makes the text reader's controller creatable from QML; a static flag turns repeated calls into
 * no-ops.
 */
#include "TxtReaderQmlTypes.h"

#include "TxtReaderController.h"

#include <QQmlEngine>

namespace quillmere {

void registerTxtReaderQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Quillmere";
    qmlRegisterType<TxtReaderController>(uri, 1, 0, "TxtReaderController");
}

} // namespace quillmere
