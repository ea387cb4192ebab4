/*
 * Readies the process for EPUB pages: environment variables first, then the book scheme, then the
 * engine, which takes up both as it starts. File-level flags, unlocked, carry the outcome to the
 * later notice and readiness query.
 */
#include "EpubWebEngine.h"

#include "EpubSchemeHandler.h"

#include <QWebEngineUrlScheme>
#include <QtWebEngineQuick/qtwebenginequickglobal.h>

#include <unistd.h>

namespace quillmere {

namespace {

bool ready = false;
bool sandboxOff = false;
bool noted = false;

void writeSandboxNotice(std::FILE *notice)
{
    std::fputs("Quillmere: running as root, so the web engine's sandbox is off for EPUB pages "
               "(book scripts and remote loads stay blocked).\n",
        notice);
    std::fflush(notice);
}

// Only UDP through a proxy, and the profile has none: a peer connection can send nothing.
void keepPeerConnectionsOffTheNetwork()
{
    const QByteArray flag = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(flag))
        return;
    // Appended after a space, so flags already in the environment survive: "--a" becomes "--a
    // --force-webrtc-ip-handling-policy=disable_non_proxied_udp".
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.isEmpty() ? flag : flags + ' ' + flag);
}

} // namespace

bool turnOffSandboxForRoot(unsigned effectiveUserId, std::FILE *notice)
{
    if (effectiveUserId != 0)
        return false;
    // A value already in the environment is left as it is.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    if (notice)
        writeSandboxNotice(notice);
    return true;
}

void noteEpubWebEngineStarting()
{
    // Before preparation, or for a user other than root, sandboxOff is false and nothing is
    // printed.
    if (!sandboxOff || noted)
        return;
    noted = true;
    writeSandboxNotice(stderr);
}

void prepareEpubWebEngine()
{
    prepareEpubWebEngine(unsigned(geteuid()));
}

void prepareEpubWebEngine(unsigned effectiveUserId)
{
    // A repeated call must stop here, since a scheme is registered once per process.
    if (ready)
        return;
    // Before the application exists, as the engine wants, but said only once it starts.
    sandboxOff = turnOffSandboxForRoot(effectiveUserId, nullptr);
    keepPeerConnectionsOffTheNetwork();
    QWebEngineUrlScheme scheme(EpubSchemeHandler::scheme);
    // With host syntax the origin is scheme plus host, so each book's uuid gives it an origin of
    // its own.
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
