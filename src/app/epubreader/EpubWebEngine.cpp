#include "EpubWebEngine.h"

#include "EpubSchemeHandler.h"

#include <QWebEngineUrlScheme>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

namespace quillmere {

namespace {

bool ready = false;

} // namespace

void prepareEpubWebEngine()
{
    if (ready)
        return;
    QWebEngineUrlScheme scheme(EpubSchemeHandler::scheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::LocalAccessAllowed
        | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
    QtWebEngineQuick::initialize();
    ready = true;
}

bool isEpubWebEngineReady()
{
    return ready;
}

} // namespace quillmere
