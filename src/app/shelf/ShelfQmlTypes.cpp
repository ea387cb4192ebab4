/*
 * Registers the shelf's classes in the QML module Quillmere 1.0 and equips an engine to serve
 * cover images, both of which are needed before QML that uses them is loaded.
 */
#include "ShelfQmlTypes.h"

#include "CoverImageCache.h"
#include "CoverImageProvider.h"
#include "ImportSelections.h"
#include "LibraryController.h"
#include "LiveBook.h"
#include "ShelfBookModel.h"

#include <QQmlEngine>

namespace quillmere {

void registerShelfQmlTypes()
{
    const char *uri = "Quillmere";
    qmlRegisterType<LibraryController>(uri, 1, 0, "LibraryController");
    qmlRegisterType<ImportSelections>(uri, 1, 0, "ImportSelections");
    qmlRegisterType<LiveBook>(uri, 1, 0, "LiveBook");
    qmlRegisterUncreatableType<ShelfBookModel>(
        uri, 1, 0, "ShelfBookModel", QStringLiteral("provided by LibraryController"));
}

void installCoverProvider(QQmlEngine &engine)
{
    // The engine takes ownership of the provider, so nothing here deletes it. The check lets this
    // be called again without replacing a provider already in use.
    if (!engine.imageProvider(CoverImageProvider::providerName())) {
        engine.addImageProvider(
            CoverImageProvider::providerName(), new CoverImageProvider(CoverImageCache::shared()));
    }
}

} // namespace quillmere
