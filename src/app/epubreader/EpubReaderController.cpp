/*
 * Drives one open EPUB book, from finding it in the library to showing, tracking and annotating
 * its pages. appear() picks the book, openPublication() runs one event loop turn later and fills
 * the tables, attachProfile() hands out the first URL, and onPageReady() sends the loaded page its
 * style, sections, decorations and target. Jumps inside the book end in goToResource(), which
 * either commands the ready page or asks for a load; m_resourceIndex, m_pendingTarget and
 * m_pageReady carry the jump across that load. Page reports come back through the bridge as
 * locators that feed progress, notes and bookmarks. After close() the handlers for page reports
 * and user actions do nothing.
 */
#include "EpubReaderController.h"

#include "BookLibrary.h"
#include "Bookmark.h"
#include "Date.h"
#include "EPUBService.h"
#include "EPUBServiceError.h"
#include "EntryPath.h"
#include "EpubPageBridge.h"
#include "EpubRequestInterceptor.h"
#include "EpubSchemeHandler.h"
#include "EpubWebEngine.h"
#include "Error.h"
#include "HighlightColors.h"
#include "Publication.h"
#include "ReaderSettings.h"
#include "ReadingNotesModel.h"
#include "ReadingProgress.h"
#include "SceneMonitor.h"
#include "TextSelectionMenu.h"
#include "UserDefaults.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonValue>
#include <QQuickWebEngineProfile>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillmere {

namespace {

// The count starts at the first call, so only the difference between two readings has a meaning.
// An elapsed timer is used because changes to the wall clock must not stretch or shrink the save
// interval.
double monotonicSeconds()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return double(timer.nsecsElapsed()) / 1e9;
}

double clampedProgress(double value)
{
    return ReadingProgress::clamped(value);
}

// Rounds to a whole percent, so 0.426 gives "43%". NaN and infinity count as 0, because rounding
// them into an integer has no defined result.
QString percentText(double fraction)
{
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return QString::number(qint64(std::round(clamped * 100))) + u'%';
}

// Blank text becomes nullopt, so callers test one condition for both "no text" and "only
// whitespace".
std::optional<QString> trimmedText(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

} // namespace

EpubReaderController::EpubReaderController(QObject *parent)
    : ReaderSession(parent)
    , m_clock(monotonicSeconds)
    , m_settings(new ReaderSettings(this))
    , m_bridge(new EpubPageBridge(this))
    , m_contents(new EpubTocModel(this))
    , m_search(new EpubSearchSession(this))
{
    // The theme key is set before style() is first read and before any signal is connected, so
    // m_appliedStyle starts from the settings under that key and the set-up itself triggers no
    // style handler.
    m_settings->setThemeKey(QLatin1String(ReaderSettings::epubThemeKey));
    m_appliedStyle = style();
    connect(
        m_settings, &ReaderSettings::fontSizeChanged, this, &EpubReaderController::onStyleChanged);
    connect(m_settings, &ReaderSettings::lineHeightChanged, this,
        &EpubReaderController::onStyleChanged);
    connect(m_settings, &ReaderSettings::themeChanged, this, &EpubReaderController::onStyleChanged);
    connect(m_bridge, &EpubPageBridge::pageReady, this, &EpubReaderController::onPageReady);
    connect(m_bridge, &EpubPageBridge::locationReported, this,
        &EpubReaderController::onLocationReported);
    connect(m_bridge, &EpubPageBridge::selectionReported, this,
        &EpubReaderController::onSelectionReported);
    connect(m_bridge, &EpubPageBridge::neighbourRequested, this,
        &EpubReaderController::onNeighbourRequested);
}

// The scheme handler and the interceptor are children of this object and are deleted after this
// body has run. The profile must let go of them here, or it would keep pointers to deleted
// objects.
EpubReaderController::~EpubReaderController()
{
    if (leftWithoutClosing())
        close();
    if (m_profile) {
        m_profile->setUrlRequestInterceptor(nullptr);
        m_profile->removeAllUrlSchemeHandlers();
    }
}

// Loading wins over an error, so each failure path has to clear m_isLoading as well as set
// m_errorMessage, or the failure would stay hidden behind the loading view.
EpubReaderController::ContentState EpubReaderController::contentState() const
{
    if (m_isLoading)
        return Loading;
    return m_errorMessage ? Failed : Reading;
}

QString EpubReaderController::failureTitle()
{
    return QCoreApplication::translate("EpubReader", "无法打开这本书");
}

// The title found in the publication wins once it is known; until then the library's title stands
// in, and with no book the result is empty.
QString EpubReaderController::displayTitle() const
{
    if (!m_displayTitle.isEmpty())
        return m_displayTitle;
    return m_book ? m_book->title : QString();
}

bool EpubReaderController::navigatorAvailable() const
{
    return isEpubWebEngineReady();
}

// Style

EpubStyle EpubReaderController::style() const
{
    return { m_settings->fontSize(), m_settings->lineHeight(),
        ReaderTheme::fromStoredValue(m_settings->theme()) };
}

QString EpubReaderController::themeId() const
{
    return style().theme.rawValue();
}

QColor EpubReaderController::pageBackground() const
{
    return style().theme.backgroundColor();
}

QColor EpubReaderController::pageText() const
{
    return style().theme.textColor();
}

bool EpubReaderController::darkTheme() const
{
    return style().theme == ReaderTheme::night;
}

// Built afresh on each call from the current settings, so a page loaded after a style change
// starts out in the new style. A page that is already loaded gets the change through the bridge's
// preferences signal instead.
QByteArray EpubReaderController::headMarkup() const
{
    return "<meta http-equiv=\"Content-Security-Policy\" content=\""
        + EpubSchemeHandler::contentSecurityPolicy() + "\"/><style id=\"quillmere-style\">"
        + EpubStyle::styleSheet(style().preferences()) + "</style>";
}

void EpubReaderController::onStyleChanged()
{
    emit styleChanged();
    const EpubStyle next = style();
    // Several settings lead to this slot, and a setting can change without altering the resulting
    // style. Comparing with the last applied style avoids sending the page the same variables
    // again.
    if (next == m_appliedStyle)
        return;
    m_appliedStyle = next;
    // Before the page is ready nothing is sent and nothing is lost: onPageReady() sends the full
    // set of variables from the style of that moment.
    if (m_pageReady)
        emit m_bridge->preferences(EpubStyle::cssVariables(next.preferences()));
}

void EpubReaderController::changeFontSize(double size)
{
    // NaN needs its own branch because every comparison with it is false, so std::clamp would let
    // it through into the settings.
    m_settings->setFontSize(
        std::isnan(size) ? minimumFontSize : std::clamp(size, minimumFontSize, maximumFontSize));
}

void EpubReaderController::beginPinch()
{
    // The scale of a pinch is relative to the size at its start, so that size stays fixed for the
    // whole gesture. Multiplying the latest size instead would compound the scale at each step.
    m_pinchStartFontSize = m_settings->fontSize();
    m_lastPinchFontSize = m_pinchStartFontSize;
}

void EpubReaderController::pinch(double scale)
{
    // Zero marks that no pinch is running; endPinch() sets it, so a late pinch event changes
    // nothing.
    if (m_pinchStartFontSize == 0)
        return;
    // Works in whole sizes. From a start of 20, a scale of 1.10 gives 22, 1.12 gives 22.4 and so
    // 22 again, which is skipped below, and 1.13 gives 22.6 and so 23, which is applied, as long
    // as these sizes lie within the limits.
    double size = std::round(scale * m_pinchStartFontSize);
    size = std::isnan(size) ? minimumFontSize : std::clamp(size, minimumFontSize, maximumFontSize);
    if (size == m_lastPinchFontSize)
        return;
    m_lastPinchFontSize = size;
    changeFontSize(size);
}

void EpubReaderController::endPinch()
{
    m_pinchStartFontSize = 0;
}

// Sheets

void EpubReaderController::setShowSettings(bool show)
{
    setSheet(m_showSettings, show);
}

void EpubReaderController::setShowSearch(bool show)
{
    // The search sheet needs an open publication; before that a request to show it is turned into
    // a request to hide it.
    show = show && m_publication;
    // Each presentation starts empty; closing cancels the running search.
    if (show != m_showSearch)
        m_search->reset();
    setSheet(m_showSearch, show);
}

// Opening

void EpubReaderController::appear()
{
    // Runs once in a session. m_appeared also gates saveNow(), which must not write before the
    // stored progress has been read in below.
    if (m_closed || m_appeared)
        return;
    resolveBook();
    m_appeared = true;
    emit displayTitleChanged();
    if (!m_book) {
        m_isLoading = false;
        m_errorMessage = EPUBServiceError::invalidURL().localizedDescription();
        emit contentStateChanged();
        return;
    }
    m_appliedHighlightSignature.clear();
    if (m_appState)
        m_appState->markOpened(m_book->id());
    const double saved = clampedProgress(m_book->progress);
    // The stored progress is also the baseline for saving, so page reports close to the old place
    // do not cause a write.
    m_lastSavedProgress = saved;
    m_displayedProgress = saved;
    setScrubberProgress(saved);
    emit locationChanged();
    // One turn later, so the loading view is on screen while the file opens.
    QTimer::singleShot(0, this, [this] { openPublication(); });
}

void EpubReaderController::openPublication()
{
    // The session may have been closed in the turn between appear() and this call, so the state is
    // checked again.
    if (m_closed || m_publication || !m_book)
        return;
    const std::optional<QString> path
        = m_appState ? m_appState->library().fileURL(*m_book) : std::nullopt;
    // A book without a path is passed on as an empty path, so there is one place where opening
    // succeeds or throws. An Error becomes the failure message, and m_publication stays empty,
    // which keeps jumps and profile attachment switched off.
    try {
        m_publication = EPUBService::shared().openPublication(path.value_or(QString()));
    } catch (const Error &error) {
        m_errorMessage = error.localizedDescription();
        m_isLoading = false;
        emit contentStateChanged();
        return;
    }
    m_positions = PublicationPositions::of(*m_publication);

    m_tableOfContents = m_publication->contents();
    // A book without contents lists its reading order instead. Only the visible list gets this
    // substitute; the section titles below still come from the real contents.
    if (m_tableOfContents.isEmpty())
        m_tableOfContents = m_publication->readingOrder();
    m_contents->setLinks(m_tableOfContents);

    // Which contents entries title which part of each resource, in one pass over the contents.
    const QList<Link> &order = m_publication->readingOrder();
    // One entry for each resource, at the same index as in the reading order. sectionTitle() and
    // sectionIds() rely on this match.
    m_sections = QList<PublicationSearch::Sections>(order.size());
    // Kept apart from the title itself, because an entry may name the start with an empty title,
    // and that must not look the same as having no entry.
    QList<bool> startsNamed(order.size(), false);
    for (const EpubTocItem &item : flattenToc(m_publication->contents())) {
        if (item.link.href.isEmpty())
            continue;
        const auto index = m_publication->readingOrderIndex(item.link.href);
        if (!index)
            continue;
        PublicationSearch::Sections &sections = m_sections[*index];
        // Decoded so that it can be compared with the element ids the page reports: "a%20b" in a
        // link stands for the id "a b".
        const QString fragment = QUrl::fromPercentEncoding(item.link.fragment().toUtf8());
        if (fragment.isEmpty()) {
            // The first entry for a start wins, and so does the first one for each fragment below;
            // later duplicates do not rename a place.
            if (!startsNamed.at(*index)) {
                startsNamed[*index] = true;
                sections.atStart = item.title;
            }
        } else if (std::none_of(sections.fragments.cbegin(), sections.fragments.cend(),
                       [&](const auto &known) { return known.first == fragment; })) {
            sections.fragments.append({ fragment, item.title });
        }
    }
    // A resource's start is titled by its own entry, else by its first one, else by the
    // nearest entry before it.
    QString carried;
    bool searchable = false;
    // Say resource 0 has an entry "One" for its start and "Two" for a fragment, resource 1 has
    // none, and resource 2 has only a fragment entry "Three". Their starts are then titled "One",
    // "Two" and "Three": the last fragment title is carried forward, since that section is still
    // running when the next resource begins.
    for (qsizetype i = 0; i < order.size(); ++i) {
        PublicationSearch::Sections &sections = m_sections[i];
        if (!startsNamed.at(i))
            sections.atStart = !sections.fragments.isEmpty() ? sections.fragments.first().second
                : !carried.isEmpty()                         ? carried
                                                             : order.at(i).title;
        if (!sections.fragments.isEmpty())
            carried = sections.fragments.last().second;
        else if (!sections.atStart.isEmpty())
            carried = sections.atStart;
        const QString &type = order.at(i).type;
        // One resource of a text type is enough to make the book searchable, and a resource
        // without a declared type counts as text.
        searchable = searchable || type.isEmpty() || type == u"application/xhtml+xml"
            || type == u"text/html";
    }
    m_search->setSource(m_publication->filePath(), m_sections, searchable);

    // The saved place: its resource, else its total progression; else the beginning.
    m_resourceIndex = 0;
    m_pendingTarget.reset();
    if (m_book->epubLocator) {
        if (const auto locator = Locator::fromJson(*m_book->epubLocator)) {
            // Kept even when its resource is not found below, so a bookmark or note made before
            // the first page report still has a place to refer to.
            m_currentLocator = locator;
            const auto index = m_publication->readingOrderIndex(locator->href);
            if (index) {
                m_resourceIndex = *index;
                m_pendingTarget = targetOf(*locator);
            } else if (locator->totalProgression) {
                // The resource named in the locator is not in the reading order, so the share of
                // the whole book is turned back into a resource and a progression inside it.
                if (const auto place = m_positions.locate(*locator->totalProgression)) {
                    m_resourceIndex = place->index;
                    m_pendingTarget
                        = QVariantMap{ { QStringLiteral("progression"), place->progression } };
                }
            }
        }
    }

    const QString title = m_publication->metadata().title.value_or(QString()).trimmed();
    if (!title.isEmpty()) {
        m_displayTitle = title;
        emit displayTitleChanged();
        // Storing the title is a side matter: if it throws, the book stays open and m_displayTitle
        // already holds the new title.
        if (title != m_book->title && m_appState) {
            try {
                m_appState->library().updateTitle(m_book->id(), title);
                republish();
            } catch (const Error &) {
            } catch (const std::exception &) {
            }
        }
    }
    // Cleared before the signals go out, because whoever reacts to them reads contentState() and
    // would otherwise still see Loading.
    m_isLoading = false;
    emit resourceChanged();
    emit contentStateChanged();
    QTimer::singleShot(0, this, [this] { applyHighlights(); });
}

// Installs the scheme handler and interceptor on the profile and returns the URL to load first.
// The URL is empty as long as there is no publication, after closing, or when the object is not a
// web engine profile.
QUrl EpubReaderController::attachProfile(QObject *object)
{
    auto *profile = qobject_cast<QQuickWebEngineProfile *>(object);
    if (!profile || !m_publication || m_closed)
        return {};
    // Calling again with the same profile keeps the installed handlers and only works out the URL
    // anew.
    if (m_profile != profile) {
        if (m_profile) {
            // The former profile has to drop the handlers before they are deleted a few lines
            // further down.
            m_profile->setUrlRequestInterceptor(nullptr);
            m_profile->removeAllUrlSchemeHandlers();
        }
        m_profile = profile;
        const QString host = bookIdText().toLower();
        delete m_handler;
        delete m_interceptor;
        // The markup callback lives inside the handler, so it holds a guarded pointer and yields
        // empty markup once this controller is gone.
        QPointer<EpubReaderController> guard(this);
        m_handler = new EpubSchemeHandler(
            m_publication, host, [guard] { return guard ? guard->headMarkup() : QByteArray(); },
            this);
        m_interceptor = new EpubRequestInterceptor(host, this);
        connect(m_handler, &EpubSchemeHandler::pageRefused, this,
            [this](const QUrl &url, const QString &message) {
                // A refusal is shown only if it concerns the resource on display; one for another
                // page must not cover the current chapter with an error.
                if (resourceIndexOf(url) == m_resourceIndex)
                    setChapterError(message);
            });
        profile->installUrlSchemeHandler(EpubSchemeHandler::scheme, m_handler);
        profile->setUrlRequestInterceptor(m_interceptor);
    }
    // The page behind the returned URL has yet to load, so bridge commands wait for its ready
    // report. The pending target stays stored for that moment; only its fragment already goes into
    // the URL.
    m_pageReady = false;
    QString fragment;
    if (m_pendingTarget && m_pendingTarget->contains(QStringLiteral("fragment")))
        fragment = m_pendingTarget->value(QStringLiteral("fragment")).toString();
    return resourceUrl(m_resourceIndex, fragment);
}

QUrl EpubReaderController::resourceUrl(qsizetype index, const QString &fragment) const
{
    QUrl url;
    url.setScheme(QLatin1String(EpubSchemeHandler::scheme));
    url.setHost(bookIdText().toLower());
    // Strict mode reads percent escapes as escapes. The default mode of setPath would encode the
    // percent sign again and turn "a%20b.xhtml" into "a%2520b.xhtml". An index outside the reading
    // order gives the root path.
    if (m_publication && index >= 0 && index < m_publication->readingOrder().size())
        url.setPath(u'/' + m_publication->readingOrder().at(index).path(), QUrl::StrictMode);
    else
        url.setPath(QStringLiteral("/"));
    if (!fragment.isEmpty())
        url.setFragment(fragment, QUrl::StrictMode);
    return url;
}

QUrl EpubReaderController::hrefUrl(const QString &href) const
{
    // Hrefs are relative to the container's root.
    QUrl root;
    root.setScheme(QLatin1String(EpubSchemeHandler::scheme));
    root.setHost(bookIdText().toLower());
    root.setPath(QStringLiteral("/"));
    // "text/ch1.xhtml" becomes the path "/text/ch1.xhtml" on this book's host, while an href with
    // a scheme of its own comes back unchanged.
    return root.resolved(QUrl(href, QUrl::StrictMode));
}

// The reverse of resourceUrl(). The scheme and host must be this book's, and the path is taken in
// its encoded form without leading slashes, so "/text/ch1.xhtml" is looked up as "text/ch1.xhtml".
// The fragment plays no part, so a link within a page keeps the same index.
std::optional<qsizetype> EpubReaderController::resourceIndexOf(const QUrl &url) const
{
    if (!m_publication || url.scheme() != QLatin1String(EpubSchemeHandler::scheme)
        || url.host().compare(bookIdText(), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    return m_publication->readingOrderIndex(path);
}

// Only addresses of this book may load in the view. A clicked web or mail link is refused here
// too, but handed out as a signal so that it can open elsewhere; without a click it is dropped
// silently.
bool EpubReaderController::allowsNavigation(const QUrl &url, bool clicked)
{
    if (url.scheme() == QLatin1String(EpubSchemeHandler::scheme)
        && url.host().compare(bookIdText(), Qt::CaseInsensitive) == 0)
        return true;
    if (clicked && opensExternally(url) && !m_closed)
        emit externalLinkRequested(url);
    return false;
}

bool EpubReaderController::opensExternally(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"mailto";
}

// The navigator

void EpubReaderController::onPageReady(const QString &url)
{
    if (m_closed)
        return;
    const auto index = resourceIndexOf(QUrl(url));
    if (!index) {
        // A page outside the reading order: it takes no commands meant for ours.
        m_pageReady = false;
        return;
    }
    if (*index != m_resourceIndex) {
        // An in-book link took the navigator elsewhere.
        setChapterError({});
        // The navigator has already moved, so the state follows it and no load is requested. The
        // pending target is dropped because it was meant for the resource that was left.
        m_resourceIndex = *index;
        m_pendingTarget.reset();
        emit resourceChanged();
    }
    m_pageReady = true;
    const EpubStyle current = style();
    if (!(current == m_appliedStyle))
        m_appliedStyle = current;
    // Sent even when the style has not changed, since a new page has received no variables over
    // the bridge yet. Sections and decorations also go out before goTo, so they come first when
    // the target is applied.
    emit m_bridge->preferences(EpubStyle::cssVariables(current.preferences()));
    emit m_bridge->sections(sectionIds(m_resourceIndex));
    emit m_bridge->decorations(decorationsFor(m_resourceIndex));
    // The target is used once. Without one an empty map is sent, so each page of the reading order
    // gets exactly one goTo when it reports ready.
    const QVariantMap target = m_pendingTarget.value_or(QVariantMap{});
    m_pendingTarget.reset();
    emit m_bridge->goTo(target);
    // The selection belonged to the document that has just been replaced; keeping it would let a
    // note quote text from the former page.
    if (m_selection) {
        m_selection.reset();
        emit selectionChanged();
    }
}

void EpubReaderController::onLocationReported(
    const QString &url, double progression, bool scrollable, const QString &section)
{
    if (m_closed)
        return;
    const auto index = resourceIndexOf(QUrl(url));
    // Reports can arrive late from a page that was just left. Taking them would overwrite the new
    // place with the old one.
    if (!index || *index != m_resourceIndex)
        return;
    // A page that shows whole is read to its end when it ends the book.
    double p = std::isfinite(progression) ? std::clamp(progression, 0.0, 1.0) : 0.0;
    // Such a page has no scrolling that could raise its progression, so a report of 0 would
    // otherwise leave a finished book short of its end.
    if (!scrollable && m_publication && *index == m_publication->readingOrder().size() - 1)
        p = 1;
    handleLocationChange(locatorAt(*index, p, section));
}

Locator EpubReaderController::locatorAt(
    qsizetype index, double progression, const QString &section) const
{
    // The locator is returned empty when no publication is open or the index lies outside the
    // reading order.
    Locator locator;
    if (!m_publication || index < 0 || index >= m_publication->readingOrder().size())
        return locator;
    const Link &link = m_publication->readingOrder().at(index);
    locator.href = link.path();
    locator.type = link.type.isEmpty() ? QStringLiteral("application/xhtml+xml") : link.type;
    const QString title = sectionTitle(index, section);
    if (!title.isEmpty())
        locator.title = title;
    locator.progression = progression;
    // The page knows only its share of one resource; the share of the whole book and the position
    // number are derived from it here.
    locator.totalProgression = m_positions.totalProgression(index, progression);
    locator.position = m_positions.position(index, progression);
    return locator;
}

QString EpubReaderController::sectionTitle(qsizetype index, const QString &section) const
{
    if (index < 0 || index >= m_sections.size())
        return {};
    const PublicationSearch::Sections &sections = m_sections.at(index);
    // An id that no contents entry names falls through to the title of the resource's start, so an
    // unknown section still gets a title where there is one.
    if (!section.isEmpty()) {
        for (const auto &[id, title] : sections.fragments) {
            if (id == section)
                return title;
        }
    }
    return sections.atStart;
}

QStringList EpubReaderController::sectionIds(qsizetype index) const
{
    QStringList ids;
    if (index >= 0 && index < m_sections.size()) {
        for (const auto &fragment : m_sections.at(index).fragments)
            ids << fragment.first;
    }
    return ids;
}

void EpubReaderController::handleLocationChange(const Locator &locator)
{
    if (m_closed)
        return;
    m_currentLocator = locator;
    // Without a share of the whole book only the current place changes; progress, scrubber and the
    // JSON waiting to be saved keep their last values.
    if (!locator.totalProgression) {
        emit locationChanged();
        return;
    }
    const double progress = clampedProgress(*locator.totalProgression);
    m_displayedProgress = progress;
    // While the reader drags the scrubber, reports from the page must not pull it away from the
    // drag.
    if (!m_isScrubbing)
        setScrubberProgress(progress);
    // Remembered even if nothing is written now, so that saveNow() can store the exact place on
    // leaving.
    m_pendingLocatorJSON = locator.toJson();
    emit locationChanged();
    // Distance is measured from the last save, not the last report, so small steps add up: after a
    // save at 0.40, reports of 0.41 and 0.42 count as 0.01 and 0.02. The interval must have passed
    // as well, except for the first save of the session, which needs only the distance.
    const bool moved = std::abs(progress - m_lastSavedProgress) > readingDistance;
    const bool waited = !m_lastSavedAt || now() - *m_lastSavedAt > readingInterval;
    if (moved && waited)
        commitProgress(progress, m_pendingLocatorJSON);
}

void EpubReaderController::commitProgress(
    double progress, const std::optional<QString> &locatorJSON)
{
    if (!m_book)
        return;
    if (m_appState) {
        try {
            m_appState->library().updateProgress(
                m_book->id(), progress, std::nullopt, std::nullopt, locatorJSON);
            republish();
        } catch (const Error &) {
            // A position that could not be written is dropped without a word.
        } catch (const std::exception &) {
        }
    }
    // The marks move even if the write threw, so the next attempt waits for new distance and time
    // instead of repeating on every report.
    m_lastSavedProgress = progress;
    m_lastSavedAt = now();
}

void EpubReaderController::saveNow()
{
    if (!m_appeared || !m_book)
        return;
    // Leaving has its own distance and ignores the interval, because there is no later report that
    // could save the place.
    if (std::abs(m_displayedProgress - m_lastSavedProgress) > leavingDistance)
        commitProgress(m_displayedProgress, m_pendingLocatorJSON);
}

void EpubReaderController::close()
{
    if (m_closed)
        return;
    // Saving comes before the flag is set, and the flag makes a second call return early, so
    // closing saves at most once.
    saveNow();
    m_closed = true;
}

void EpubReaderController::republish()
{
    if (m_appState)
        m_appState->reload();
}

double EpubReaderController::now() const
{
    // The clock is a replaceable function; the timer above stands in when it is empty.
    return m_clock ? m_clock() : monotonicSeconds();
}

QString EpubReaderController::currentLocatorJson() const
{
    return m_currentLocator ? m_currentLocator->toJson().value_or(QString()) : QString();
}

QString EpubReaderController::scrubberLabel() const
{
    return percentText(m_scrubberProgress);
}

void EpubReaderController::setScrubberProgress(double progress)
{
    // All changes to the scrubber pass through here, so its value stays within range and the
    // signal is sent only for a real change.
    progress = clampedProgress(progress);
    if (progress == m_scrubberProgress)
        return;
    m_scrubberProgress = progress;
    emit scrubberChanged();
}

void EpubReaderController::scrubTo(double value)
{
    if (m_closed || !m_isScrubbing)
        return;
    setScrubberProgress(value);
}

void EpubReaderController::setScrubbing(bool editing)
{
    if (m_closed)
        return;
    // The flag drops before the seek, so that the location reports the jump brings about can move
    // the scrubber again. Seeking only on release means one jump for a drag, not one for each
    // value passed.
    m_isScrubbing = editing;
    if (!editing)
        seek(m_scrubberProgress);
}

void EpubReaderController::seek(double progress)
{
    if (m_closed || !m_publication)
        return;
    if (const auto place = m_positions.locate(clampedProgress(progress)))
        goToResource(place->index, { { QStringLiteral("progression"), place->progression } });
}

// Gathers every hint the locator holds, from the quoted text to the bare progression, without
// choosing between them. Missing hints are left out of the map, so an empty locator gives an empty
// target.
QVariantMap EpubReaderController::targetOf(const Locator &locator)
{
    QVariantMap target;
    if (locator.textHighlight && !locator.textHighlight->isEmpty()) {
        target.insert(QStringLiteral("quote"),
            QVariantMap{ { QStringLiteral("before"), locator.textBefore.value_or(QString()) },
                { QStringLiteral("highlight"), *locator.textHighlight },
                { QStringLiteral("after"), locator.textAfter.value_or(QString()) } });
    }
    const QJsonValue occurrence
        = locator.otherLocations.value(QLatin1String(PublicationSearch::occurrenceKey));
    // Zero is a valid occurrence. A missing key is not a number and fails the test, as does text,
    // and negative values are left out too.
    if (occurrence.isDouble() && occurrence.toDouble() >= 0)
        target.insert(QStringLiteral("occurrence"), occurrence.toInteger());
    if (!locator.fragments.isEmpty())
        target.insert(QStringLiteral("fragment"), locator.fragments.first());
    if (locator.progression)
        target.insert(QStringLiteral("progression"), clampedProgress(*locator.progression));
    return target;
}

void EpubReaderController::go(const Locator &locator)
{
    if (m_closed || !m_publication)
        return;
    const auto index = m_publication->readingOrderIndex(locator.href);
    // The resource named by the href is preferred, as it keeps the quote and fragment. The share
    // of the whole book is a rougher second choice, and with neither the call does nothing.
    if (index) {
        goToResource(*index, targetOf(locator));
        return;
    }
    if (locator.totalProgression)
        seek(*locator.totalProgression);
}

void EpubReaderController::goToLocatorJson(const QString &json)
{
    if (const auto locator = Locator::fromJson(json))
        go(*locator);
}

void EpubReaderController::goToResource(qsizetype index, QVariantMap target)
{
    if (!m_publication || index < 0 || index >= m_publication->readingOrder().size())
        return;
    // A jump inside the ready page needs no reload. If the same resource is still loading, the
    // load is requested again and the new target replaces the waiting one.
    if (index == m_resourceIndex && m_pageReady) {
        emit m_bridge->goTo(target);
        return;
    }
    setChapterError({});
    // The state is complete before the signals are emitted, so a receiver that calls
    // attachProfile() or reads the index at once sees the new resource.
    m_resourceIndex = index;
    m_pendingTarget = target;
    m_pageReady = false;
    emit resourceChanged();
    emit loadRequested(resourceUrl(index, target.value(QStringLiteral("fragment")).toString()));
}

void EpubReaderController::setChapterError(const QString &message)
{
    if (message == m_chapterError)
        return;
    m_chapterError = message;
    emit contentStateChanged();
}

void EpubReaderController::onNeighbourRequested(int direction)
{
    // Requiring a ready page stops repeated requests during a load from running through several
    // resources at once.
    if (m_closed || !m_publication || !m_pageReady)
        return;
    const qsizetype next = m_resourceIndex + (direction > 0 ? 1 : -1);
    if (next < 0 || next >= m_publication->readingOrder().size())
        return;
    // Going back lands at the end of the former resource, so reading continues where it left off:
    // from index 3 a direction of -1 leads to index 2 at progression 1.0, and +1 to index 4 at
    // 0.0.
    goToResource(next, { { QStringLiteral("progression"), direction > 0 ? 0.0 : 1.0 } });
}

void EpubReaderController::selectContentsEntry(int row)
{
    const QList<EpubTocItem> &items = m_contents->items();
    // The sheet closes whatever the row turns out to be; an entry without an href or outside the
    // reading order then leads nowhere.
    setShowTOC(false);
    if (row < 0 || row >= items.size() || m_closed || !m_publication)
        return;
    const Link &link = items.at(row).link;
    if (link.href.isEmpty())
        return;
    const auto index = m_publication->readingOrderIndex(link.href);
    if (!index)
        return;
    // The fragment is decoded just as in the section table, so both name an element by the same
    // id. An entry without one goes to the top of its resource.
    QVariantMap target;
    if (!link.fragment().isEmpty())
        target.insert(
            QStringLiteral("fragment"), QUrl::fromPercentEncoding(link.fragment().toUtf8()));
    else
        target.insert(QStringLiteral("progression"), 0.0);
    goToResource(*index, target);
}

void EpubReaderController::selectSearchResult(int row)
{
    const QList<Locator> &results = m_search->results();
    // The result is copied before the sheet closes, because closing resets the search session and
    // results is only a reference into it.
    const std::optional<Locator> chosen
        = row >= 0 && row < results.size() ? std::optional(results.at(row)) : std::nullopt;
    setShowSearch(false);
    if (chosen)
        go(*chosen);
}

void EpubReaderController::jumpToBookmark(const QString &bookmarkId)
{
    setShowBookmarks(false);
    const auto id = parseUuidText(bookmarkId);
    const auto live = currentBook();
    if (!id || !live)
        return;
    for (const Bookmark &bookmark : live->bookmarks) {
        // A bookmark without an EPUB locator cannot be jumped to and is passed over; the sheet has
        // closed by then in any case.
        if (bookmark.id() == *id && bookmark.epubLocator) {
            goToLocatorJson(*bookmark.epubLocator);
            return;
        }
    }
}

void EpubReaderController::jumpToNote(const QString &noteId)
{
    setShowNotes(false);
    const auto id = parseUuidText(noteId);
    const auto live = currentBook();
    if (!id || !live)
        return;
    for (const ReadingNote &note : live->notes) {
        // Uses the note's reading place, not its selection locator, so notes made without a
        // selection can be reached as well.
        if (note.id() == *id && note.epubLocator) {
            goToLocatorJson(*note.epubLocator);
            return;
        }
    }
}

// Selection, highlights, notes, bookmarks

void EpubReaderController::onSelectionReported(const QString &url, const QVariantMap &selection)
{
    if (m_closed)
        return;
    std::optional<Locator> next;
    const auto index = resourceIndexOf(QUrl(url));
    const QString text = selection.value(QStringLiteral("text")).toString();
    // A report from another page or with empty text leaves next unset, and this is how a cleared
    // selection reaches m_selection.
    if (index && *index == m_resourceIndex && !text.isEmpty()) {
        bool ok = false;
        double p = selection.value(QStringLiteral("progression")).toDouble(&ok);
        // A missing or unusable progression counts as the start of the resource, so the quote
        // itself is not lost.
        if (!ok || !std::isfinite(p))
            p = 0;
        Locator locator = locatorAt(
            *index, std::clamp(p, 0.0, 1.0), selection.value(QStringLiteral("section")).toString());
        // The text on both sides is stored with the quote, since a short quote may occur more than
        // once; targetOf() and decorationsFor() pass all three on to the page.
        locator.textBefore = selection.value(QStringLiteral("before")).toString();
        locator.textHighlight = text;
        locator.textAfter = selection.value(QStringLiteral("after")).toString();
        next = locator;
    }
    if (next == m_selection)
        return;
    m_selection = std::move(next);
    emit selectionChanged();
}

HighlightColor EpubReaderController::configuredHighlightColor() const
{
    // A stored colour name that is not recognised falls back to yellow, so a note always gets a
    // valid colour.
    return HighlightColor::fromRawValue(m_settings->highlightColor())
        .value_or(HighlightColor::yellow);
}

QVariantList EpubReaderController::selectionMenu(const QString &selectedText) const
{
    const TextSelectionMenu menu = TextSelectionMenu::build(selectedText, 0, selectedText.size());
    QVariantList items;
    for (const auto &item : menu.items())
        items.append(
            QVariantMap{ { QStringLiteral("action"), TextSelectionMenu::actionName(item.action) },
                { QStringLiteral("title"), item.title }, { QStringLiteral("icon"), item.icon } });
    return items;
}

std::optional<QString> EpubReaderController::selectedQuote() const
{
    return m_selection ? trimmedText(m_selection->textHighlight) : std::nullopt;
}

// Quote and locator are replaced together, so a draft cannot pair the quote of one selection with
// the place of another.
void EpubReaderController::setPending(std::optional<QString> quote, std::optional<Locator> locator)
{
    m_pendingNoteQuote = std::move(quote);
    m_pendingNoteLocator = std::move(locator);
}

void EpubReaderController::quickHighlight()
{
    if (m_closed || !m_book || !m_selection)
        return;
    const auto quote = trimmedText(m_selection->textHighlight);
    if (!quote)
        return;
    const auto json = m_selection->toJson();
    if (!json)
        return;
    const double progress = m_selection->totalProgression.value_or(m_displayedProgress);
    // The same JSON serves as reading place and as selection locator: the first lets jumpToNote()
    // return here, the second makes decorationsFor() draw the highlight. The note's own text stays
    // empty.
    const ReadingNote note(QUuid::createUuid(), Date::now(), quote, QString(), progress,
        std::nullopt, json, std::nullopt, std::nullopt, std::nullopt, json,
        configuredHighlightColor());
    if (m_appState)
        m_appState->addNote(note, m_book->id());
    // m_selection is not reset here; it empties when the page next reports a selection without
    // text.
    emit m_bridge->clearSelection();
    setPending(std::nullopt, std::nullopt);
}

void EpubReaderController::quickNote()
{
    if (m_closed || !m_selection)
        return;
    setPending(trimmedText(m_selection->textHighlight), m_selection);
    setShowNotes(true);
}

void EpubReaderController::captureNoteFromSelection()
{
    if (m_closed)
        return;
    // Unlike quickNote() this also opens the sheet when nothing is selected. The pending pair is
    // then empty, and the draft is tied to the current place.
    setPending(selectedQuote(), m_selection);
    setShowNotes(true);
}

ReadingNote EpubReaderController::makeNoteDraft() const
{
    const std::optional<Locator> &selection = m_pendingNoteLocator;
    // The place comes from the pending selection, else from the last known locator. If neither
    // yields JSON, the last reported JSON is used, then the one stored with the book.
    const std::optional<Locator> position = selection ? selection : m_currentLocator;
    const double progress = position && position->totalProgression ? *position->totalProgression
                                                                   : m_displayedProgress;
    std::optional<QString> positionJSON = position ? position->toJson() : std::nullopt;
    if (!positionJSON)
        positionJSON = m_pendingLocatorJSON ? m_pendingLocatorJSON
                                            : (m_book ? m_book->epubLocator : std::nullopt);
    // Set only for a real selection. A note on the current place alone has no selection locator,
    // and so draws no highlight.
    const std::optional<QString> selectionJSON = selection ? selection->toJson() : std::nullopt;
    return ReadingNote(QUuid::createUuid(), Date::now(), m_pendingNoteQuote, QString(), progress,
        std::nullopt, positionJSON, std::nullopt, std::nullopt, std::nullopt, selectionJSON,
        configuredHighlightColor());
}

QVariantMap EpubReaderController::noteDraft() const
{
    return ReadingNotesModel::noteValue(makeNoteDraft());
}

void EpubReaderController::saveNote(const QVariantMap &value)
{
    if (const auto note = ReadingNotesModel::noteFromValue(value))
        saveNewNote(*note);
}

void EpubReaderController::saveNewNote(const ReadingNote &note)
{
    if (m_closed || !m_book)
        return;
    if (m_appState)
        m_appState->addNote(note, m_book->id());
    // Emptied after saving, so the next draft does not inherit this quote and place.
    setPending(std::nullopt, std::nullopt);
    emit m_bridge->clearSelection();
}

QString EpubReaderController::bookmarkTitle(const std::optional<Locator> &location, double progress)
{
    // A title made only of spaces counts as none. The label then shows the percentage: a progress
    // of 0.376 gives "EPUB · 38%", and negative or non-finite values give 0%.
    if (location && location->title) {
        const QString title = location->title->trimmed();
        if (!title.isEmpty())
            return title;
    }
    const double shown = std::isfinite(progress) && progress > 0 ? std::min(progress, 1.0) : 0.0;
    return QStringLiteral("EPUB · ") + QString::number(qint64(std::round(shown * 100))) + u'%';
}

void EpubReaderController::addBookmark()
{
    if (m_closed || !m_book || !m_appState)
        return;
    const std::optional<Locator> &location = m_currentLocator;
    const double progress = location && location->totalProgression ? *location->totalProgression
                                                                   : m_displayedProgress;
    std::optional<QString> json = location ? location->toJson() : std::nullopt;
    // Falls back from the current locator to the last reported JSON and then to the place stored
    // with the book, so a bookmark can be set before the page has reported.
    if (!json)
        json = m_pendingLocatorJSON ? m_pendingLocatorJSON : m_book->epubLocator;
    m_appState->addBookmark(Bookmark(QUuid::createUuid(), Date::now(),
                                bookmarkTitle(location, progress), progress, std::nullopt, json),
        m_book->id());
}

// A text made from what a highlight's drawing depends on: id, colour and selection locator.
// Editing the words of a note leaves it the same, so that causes no redraw.
QString EpubReaderController::highlightSignature() const
{
    QStringList parts;
    if (const auto live = currentBook()) {
        for (const ReadingNote &note : live->notes) {
            if (note.epubSelectionLocator)
                parts << uuidText(note.id()) + u'-' + note.color.rawValue() + u'-'
                        + *note.epubSelectionLocator;
        }
    }
    return parts.join(u'|');
}

QVariantList EpubReaderController::decorationsFor(qsizetype index) const
{
    QVariantList list;
    const auto live = currentBook();
    if (!live || !m_publication || index < 0 || index >= m_publication->readingOrder().size())
        return list;
    const auto entryOf
        = [](const QString &href) { return entrypath::entryForHref(href).value_or(QString()); };
    const QString entry = entryOf(m_publication->readingOrder().at(index).href);
    for (const ReadingNote &note : live->notes) {
        if (!note.epubSelectionLocator)
            continue;
        const auto locator = Locator::fromJson(*note.epubSelectionLocator);
        // The page receives a quote and no offset, so a locator without quoted text gives it
        // nothing to mark.
        if (!locator || !locator->textHighlight || locator->textHighlight->isEmpty())
            continue;
        // Both sides in one form: decoded, without fragment, from the container's root.
        if (entryOf(locator->href) != entry)
            continue;
        QColor tint = HighlightColors::uiColor(note.color);
        tint.setAlphaF(float(HighlightColors::highlightAlpha));
        // The tint goes out in two notations of the same colour: Qt's hex form puts alpha first
        // (#AARRGGBB), while CSS rgba() takes it last.
        list << QVariantMap{ { QStringLiteral("id"), uuidText(note.id()) },
            { QStringLiteral("tint"), tint.name(QColor::HexArgb) },
            { QStringLiteral("css"),
                QStringLiteral("rgba(%1,%2,%3,%4)")
                    .arg(QString::number(tint.red()), QString::number(tint.green()),
                        QString::number(tint.blue()),
                        QString::number(HighlightColors::highlightAlpha)) },
            { QStringLiteral("before"), locator->textBefore.value_or(QString()) },
            { QStringLiteral("highlight"), *locator->textHighlight },
            { QStringLiteral("after"), locator->textAfter.value_or(QString()) } };
    }
    return list;
}

void EpubReaderController::applyHighlights()
{
    if (m_closed || !m_publication)
        return;
    const QString signature = highlightSignature();
    if (signature == m_appliedHighlightSignature)
        return;
    // Recorded even if no page is ready; nothing is missed, because onPageReady() sends the
    // decorations of its resource without looking at the signature.
    m_appliedHighlightSignature = signature;
    if (m_pageReady)
        emit m_bridge->decorations(decorationsFor(m_resourceIndex));
}

void EpubReaderController::booksPublished()
{
    if (m_closed)
        return;
    // Books may be published for reasons unrelated to highlights, such as saved progress; the
    // signature check then ends the call before anything is sent to the page.
    applyHighlights();
}

} // namespace quillmere
