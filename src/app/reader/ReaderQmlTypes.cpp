/*
 * Makes the reader's C++ types known to QML under one module and version. Some can be created in
 * QML, some can only be named there because C++ hands the objects over, and two are shared objects
 * reached as singletons. It has to run before QML that imports the module is loaded.
 */
#include "ReaderQmlTypes.h"

#include "BookmarksModel.h"
#include "ContentsModel.h"
#include "HighlightColors.h"
#include "NoteEditorModel.h"
#include "ProgressScrubberState.h"
#include "ReaderFontFacesObject.h"
#include "ReaderSettings.h"
#include "ReaderSettingsSheetModel.h"
#include "ReadingNotesModel.h"
#include "SearchResultsModel.h"
#include "SearchSession.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace quillmere {

void registerReaderQmlTypes()
{
    const char *uri = "Quillmere";
    qmlRegisterType<ReaderSettings>(uri, 1, 0, "ReaderSettings");
    qmlRegisterType<ReaderSettingsSheetModel>(uri, 1, 0, "ReaderSettingsSheetModel");
    qmlRegisterType<ProgressScrubberState>(uri, 1, 0, "ProgressScrubberState");
    qmlRegisterType<ReadingNotesModel>(uri, 1, 0, "ReadingNotesModel");
    qmlRegisterType<NoteEditorModel>(uri, 1, 0, "NoteEditorModel");
    qmlRegisterType<BookmarksModel>(uri, 1, 0, "BookmarksModel");
    // QML may use the name for typed properties, but creating one fails with this message.
    qmlRegisterUncreatableType<ContentsModel>(
        uri, 1, 0, "ContentsModel", QStringLiteral("provided by the reader"));
    qmlRegisterUncreatableType<SearchSession>(
        uri, 1, 0, "SearchSession", QStringLiteral("provided by the reader's controller"));
    qmlRegisterUncreatableType<SearchResultsModel>(
        uri, 1, 0, "SearchResultsModel", QStringLiteral("provided by SearchSession"));
    // The application object owns the singletons, so it must exist before this call.
    qmlRegisterSingletonInstance(
        uri, 1, 0, "HighlightColors", new HighlightColors(QCoreApplication::instance()));
    qmlRegisterSingletonInstance(
        uri, 1, 0, "ReaderFontFaces", new ReaderFontFacesObject(QCoreApplication::instance()));
}

} // namespace quillmere
