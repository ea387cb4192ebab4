/*
 * Makes BookTextView creatable in QML; call it before loading QML that uses it.
 */
#include "TextViewQmlTypes.h"

#include "BookTextView.h"

#include <QtQml>

namespace quillmere {

void registerTextViewQmlTypes()
{
    qmlRegisterType<BookTextView>("Quillmere", 1, 0, "BookTextView");
}

} // namespace quillmere
