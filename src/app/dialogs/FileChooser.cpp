/*
 * Runs one file dialog at a time through the desktop portal over D-Bus, or signals that the
 * in-window dialog is needed. open probes the portal, and startPortalRequest subscribes to the
 * request's Response signal before it sends the call. The call's own reply brings just an error or
 * the request's handle; the user's choice comes later in onPortalResponse, which turns it into
 * accepted, rejected or failed. m_pending exists exactly while a request is open, and
 * finishPending clears it before the outcome is emitted, so a handler may call open again.
 */
#include "FileChooser.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QWindow>

#include <limits>

namespace quillmere {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString chooserInterface = QStringLiteral("org.freedesktop.portal.FileChooser");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The probe blocks the calling thread, so this bounds how long a silent portal can hold it up.
constexpr int probeTimeoutMs = 500;

QString dialogText(const char *text)
{
    return QCoreApplication::translate("FileChooser", text);
}

// One rule of a portal filter: 0 for a glob, 1 for a MIME type.
struct PortalRule
{
    uint type = 0;
    QString pattern;
};

struct PortalFilter
{
    QString name;
    QList<PortalRule> rules;
};

// Written as the D-Bus structure (us). The order of the fields is the wire format, so the reading
// operator must keep the same one.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalRule &rule)
{
    argument.beginStructure();
    argument << rule.type << rule.pattern;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalRule &rule)
{
    argument.beginStructure();
    argument >> rule.type >> rule.pattern;
    argument.endStructure();
    return argument;
}

// Written as (sa(us)): the name, then the array of rules, which goes through the operator for
// PortalRule.
QDBusArgument &operator<<(QDBusArgument &argument, const PortalFilter &filter)
{
    argument.beginStructure();
    argument << filter.name << filter.rules;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, PortalFilter &filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.rules;
    argument.endStructure();
    return argument;
}

} // namespace

} // namespace quillmere

// The macro specialises a template of Qt and must stand at global scope, so the namespaces close
// above it and open again below.
Q_DECLARE_METATYPE(quillmere::PortalRule)
Q_DECLARE_METATYPE(quillmere::PortalFilter)

namespace quillmere {

namespace {

void registerPortalTypes()
{
    // The static's initialiser runs once per process, however many requests call this. The lists
    // are registered as well as their elements, since the filters travel as an array of structures
    // holding arrays.
    static const bool done = [] {
        qDBusRegisterMetaType<PortalRule>();
        qDBusRegisterMetaType<QList<PortalRule>>();
        qDBusRegisterMetaType<PortalFilter>();
        qDBusRegisterMetaType<QList<PortalFilter>>();
        return true;
    }();
    Q_UNUSED(done);
}

QVariantMap filter(const QString &label, const QStringList &suffixes)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("suffixes"), suffixes } };
}

// "txt" → "*.[tT][xX][tT]": GTK's globs are case-sensitive.
QString anyCaseGlob(const QString &suffix)
{
    QString glob = QStringLiteral("*.");
    for (const QChar c : suffix) {
        // A character without two cases, such as a digit, goes in as it is: "mp3" gives
        // "*.[mM][pP]3".
        if (c.toLower() != c.toUpper())
            glob += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
        else
            glob += c;
    }
    return glob;
}

// Expects the suffix in lower case. An empty answer means no known type, and portalFilters then
// describes the suffix by its glob alone.
QString mimeTypeFor(const QString &suffix)
{
    if (suffix == QLatin1String("txt"))
        return QStringLiteral("text/plain");
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (suffix == QLatin1String("epub"))
        return QStringLiteral("application/epub+zip");
    if (suffix == QLatin1String("md"))
        return QStringLiteral("text/markdown");
    return {};
}

// Turns the {label, suffixes} maps into the portal's filters. The suffix "txt" yields two rules,
// (0, "*.[tT][xX][tT]") and (1, "text/plain"), so a file may match by name or by type. An entry
// without a label or without suffixes is left out.
QList<PortalFilter> portalFilters(const QVariantList &filters)
{
    QList<PortalFilter> result;
    for (const QVariant &entry : filters) {
        const QVariantMap map = entry.toMap();
        PortalFilter f;
        f.name = map.value(QStringLiteral("label")).toString();
        for (const QString &suffix : map.value(QStringLiteral("suffixes")).toStringList()) {
            f.rules.append({ 0, anyCaseGlob(suffix.toLower()) });
            const QString mime = mimeTypeFor(suffix.toLower());
            if (!mime.isEmpty())
                f.rules.append({ 1, mime });
        }
        if (!f.name.isEmpty() && !f.rules.isEmpty())
            result.append(f);
    }
    return result;
}

// The portal takes a folder as a byte array with a closing NUL, not as a string: "/tmp" becomes
// five bytes.
QByteArray nulTerminated(const QString &path)
{
    QByteArray bytes = path.toUtf8();
    bytes.append('\0');
    return bytes;
}

// Names the window the portal's dialog should belong to. On X11 this is the window id in
// hexadecimal, so id 4660 gives "x11:1234"; on other platforms, or without a window, the empty
// handle means no parent.
QString parentWindowHandle(QWindow *window)
{
    if (window && QGuiApplication::platformName() == QLatin1String("xcb"))
        return QStringLiteral("x11:") + QString::number(window->winId(), 16);
    return {};
}

// Reads a string list whether the value is still marshalled as a QDBusArgument or already
// unpacked.
QStringList stringList(const QVariant &value)
{
    if (value.canConvert<QDBusArgument>()) {
        QStringList list;
        qvariant_cast<QDBusArgument>(value) >> list;
        return list;
    }
    return value.toStringList();
}

} // namespace

// One request to the portal: its object path and the count that keeps the lock away meanwhile.
struct FileChooser::Pending
{
    // The path whose Response signal is connected now. It may be replaced once the portal has
    // replied, so connect, disconnect and Close must all read it from here.
    QString handle;
    OwnDialogScope dialog;
    // Owned here, so dropping the request also drops the watcher, and a late reply no longer
    // reaches the handler.
    std::unique_ptr<QDBusPendingCallWatcher> call;
};

FileChooser::FileChooser(QObject *parent)
    : QObject(parent)
{
}

FileChooser::~FileChooser()
{
    // Done by hand because finishPending would also emit portalPendingChanged, here from an object
    // under destruction.
    if (m_pending)
        QDBusConnection::sessionBus().disconnect(portalService, m_pending->handle, requestInterface,
            QStringLiteral("Response"), this, SLOT(onPortalResponse(uint,QVariantMap)));
}

// Like the other setters, this one signals a real change alone, which keeps QML bindings from
// looping. They share settingsChanged, on which acceptText depends too.
void FileChooser::setTitle(const QString &title)
{
    if (m_title != title) {
        m_title = title;
        emit settingsChanged();
    }
}

void FileChooser::setSaveMode(bool save)
{
    if (m_saveMode != save) {
        m_saveMode = save;
        emit settingsChanged();
    }
}

void FileChooser::setMultiple(bool multiple)
{
    if (m_multiple != multiple) {
        m_multiple = multiple;
        emit settingsChanged();
    }
}

void FileChooser::setFilters(const QVariantList &filters)
{
    if (m_filters != filters) {
        m_filters = filters;
        emit settingsChanged();
    }
}

void FileChooser::setFolder(const QUrl &folder)
{
    if (m_folder != folder) {
        m_folder = folder;
        emit settingsChanged();
    }
}

void FileChooser::setSuggestedName(const QString &name)
{
    if (m_suggestedName != name) {
        m_suggestedName = name;
        emit settingsChanged();
    }
}

void FileChooser::setTransientParent(QWindow *window)
{
    if (m_parent != window) {
        m_parent = window;
        emit settingsChanged();
    }
}

void FileChooser::setAllowPortal(bool allow)
{
    if (m_allowPortal != allow) {
        m_allowPortal = allow;
        emit settingsChanged();
    }
}

QString FileChooser::acceptText() const
{
    return m_saveMode ? dialogText("保存") : dialogText("打开");
}

// Asks in steps from cheap to dear: a bus connection, a registered portal service, then a call to
// the portal itself. The service must be running already, as isServiceRegistered does not start
// it.
bool FileChooser::portalAvailable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()
        || !bus.interface()->isServiceRegistered(portalService).value())
        return false;
    // A portal without a file chooser backend does not export the interface.
    QDBusMessage probe = QDBusMessage::createMethodCall(portalService, portalPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    // Any readable property would do, as just the kind of reply counts. An error reply, a timeout
    // included, makes the answer false.
    probe << chooserInterface << QStringLiteral("version");
    const QDBusMessage reply = bus.call(probe, QDBus::Block, probeTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QVariantList FileChooser::bookFilters()
{
    return { filter(dialogText("书籍（TXT、PDF、EPUB）"),
                 { QStringLiteral("txt"), QStringLiteral("pdf"), QStringLiteral("epub") }),
        filter(dialogText("TXT 文本"), { QStringLiteral("txt") }),
        filter(dialogText("PDF 文档"), { QStringLiteral("pdf") }),
        filter(dialogText("EPUB 电子书"), { QStringLiteral("epub") }) };
}

QVariantList FileChooser::markdownFilters()
{
    return { filter(dialogText("Markdown 文本"), { QStringLiteral("md") }) };
}

// "/home/a/b.txt" gives "/home/a"; a URL that is not a local file gives an empty one.
QUrl FileChooser::folderOf(const QUrl &file)
{
    if (!file.isLocalFile())
        return {};
    return QUrl::fromLocalFile(QFileInfo(file.toLocalFile()).absolutePath());
}

QString FileChooser::fileNameOf(const QUrl &file)
{
    return file.isLocalFile() ? QFileInfo(file.toLocalFile()).fileName() : QString();
}

// A call during a pending request does nothing, so there is one m_pending at most. The fallback is
// emitted before open returns, whereas the portal's outcome comes later.
void FileChooser::open()
{
    if (m_pending)
        return;
    if (m_allowPortal && portalAvailable()) {
        startPortalRequest();
        return;
    }
    emit fallbackNeeded();
}

// Asks the portal to close its dialog without waiting for a reply. The handle is needed for that
// call, so the request is cleared after it. Neither rejected nor failed is emitted, just
// portalPendingChanged.
void FileChooser::cancel()
{
    if (!m_pending)
        return;
    QDBusConnection::sessionBus().asyncCall(QDBusMessage::createMethodCall(
        portalService, m_pending->handle, requestInterface, QStringLiteral("Close")));
    finishPending();
}

void FileChooser::startPortalRequest()
{
    registerPortalTypes();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString token = QStringLiteral("quillmere%1").arg(QRandomGenerator::system()->generate());
    // The portal builds the request's path from the caller's bus name and token, so it can be
    // worked out in advance: ":1.42" becomes "1_42", and token "quillmere7" gives
    // "/org/freedesktop/portal/desktop/request/1_42/quillmere7".
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));

    m_pending = std::make_unique<Pending>();
    m_pending->handle
        = portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    // Listen before asking, so a quick answer is not missed.
    bus.connect(portalService, m_pending->handle, requestInterface, QStringLiteral("Response"),
        this, SLOT(onPortalResponse(uint,QVariantMap)));
    emit portalPendingChanged();

    QVariantMap options;
    // Must be the token used in the handle above, or the answer would come on a path nobody
    // listens to.
    options.insert(QStringLiteral("handle_token"), token);
    options.insert(QStringLiteral("modal"), true);
    options.insert(QStringLiteral("accept_label"), acceptText());
    const QList<PortalFilter> filters = portalFilters(m_filters);
    // Left out when empty, so the portal shows all files. The current filter has to be one of the
    // list, hence the first.
    if (!filters.isEmpty()) {
        options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
        options.insert(QStringLiteral("current_filter"), QVariant::fromValue(filters.first()));
    }
    if (m_folder.isLocalFile())
        options.insert(QStringLiteral("current_folder"), nulTerminated(m_folder.toLocalFile()));
    // A suggested name has a meaning just for saving, and a multiple choice just for opening, so
    // each call gets its own option.
    if (m_saveMode) {
        if (!m_suggestedName.isEmpty())
            options.insert(QStringLiteral("current_name"), m_suggestedName);
    } else {
        options.insert(QStringLiteral("multiple"), m_multiple);
    }

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, chooserInterface,
        m_saveMode ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"));
    // SaveFile and OpenFile take the same three arguments in this order: parent handle, title,
    // options.
    call << parentWindowHandle(m_parent) << m_title << options;
    // The user takes their time: no timeout for the call that opens the dialog.
    m_pending->call = std::make_unique<QDBusPendingCallWatcher>(
        bus.asyncCall(call, std::numeric_limits<int>::max()));
    connect(m_pending->call.get(), &QDBusPendingCallWatcher::finished, this,
        [this](QDBusPendingCallWatcher *watcher) {
            const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            // A reply may act on the request it belongs to and no other, hence the comparison with
            // the current watcher.
            if (!m_pending || m_pending->call.get() != watcher)
                return;
            if (reply.isError()) {
                const QString message = reply.error().message();
                finishPending();
                emit failed(message.isEmpty() ? dialogText("桌面的文件选择器没有响应。") : message);
                return;
            }
            // Older portals choose the handle themselves.
            const QString handle = reply.value().path();
            // The subscription moves to the handle the portal chose, and m_pending takes it over
            // so that cancel and finishPending address the right request.
            if (!handle.isEmpty() && handle != m_pending->handle) {
                QDBusConnection session = QDBusConnection::sessionBus();
                session.disconnect(portalService, m_pending->handle, requestInterface,
                    QStringLiteral("Response"), this, SLOT(onPortalResponse(uint,QVariantMap)));
                m_pending->handle = handle;
                session.connect(portalService, handle, requestInterface, QStringLiteral("Response"),
                    this, SLOT(onPortalResponse(uint,QVariantMap)));
            }
        });
}

// Response 0 means success and 1 that the user cancelled; any other value is treated as a failure.
// Without a pending request the answer is ignored.
void FileChooser::onPortalResponse(uint response, const QVariantMap &results)
{
    if (!m_pending)
        return;
    // Cleared before any outcome is emitted, so that handlers find portalPending false and may
    // open the next dialog.
    finishPending();
    if (response == 1) {
        emit rejected();
        return;
    }
    if (response != 0) {
        emit failed(dialogText("桌面的文件选择器出错了。"));
        return;
    }
    QList<QUrl> urls;
    for (const QString &uri : stringList(results.value(QStringLiteral("uris")))) {
        const QUrl url(uri);
        // Remote files are dropped one by one: two local files and one remote are accepted as two.
        if (url.isLocalFile())
            urls.append(url);
    }
    // Fails when URIs came but none was local; an answer without URIs goes on to accepted with an
    // empty list.
    if (urls.isEmpty() && !stringList(results.value(QStringLiteral("uris"))).isEmpty()) {
        emit failed(dialogText("只能选择本机上的文件。"));
        return;
    }
    emit accepted(urls);
}

// The one place that ends a request while the object lives. It disconnects first, as that needs
// the handle, then frees the request together with its OwnDialogScope, and emits last, when
// portalPending already reads false.
void FileChooser::finishPending()
{
    if (!m_pending)
        return;
    QDBusConnection::sessionBus().disconnect(portalService, m_pending->handle, requestInterface,
        QStringLiteral("Response"), this, SLOT(onPortalResponse(uint,QVariantMap)));
    m_pending.reset();
    emit portalPendingChanged();
}

} // namespace quillmere
