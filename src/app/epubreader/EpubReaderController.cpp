#include "EpubReaderController.h"

#include "BookLibrary.h"
#include "Bookmark.h"
#include "Date.h"
#include "EPUBService.h"
#include "EPUBServiceError.h"
#include "EpubDecorations.h"
#include "EpubNavigatorLink.h"
#include "EpubPageBridge.h"
#include "EpubSchemeHandler.h"
#include "EpubWebEngine.h"
#include "Error.h"
#include "Publication.h"
#include "ReaderSettings.h"
#include "ReadingProgress.h"
#include "SceneMonitor.h"
#include "TextSelectionMenu.h"
#include "UuidText.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace quillmere {

namespace {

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
    , m_link(new EpubNavigatorLink(this))
    , m_contents(new ContentsModel(epubContentsSheet(), this))
    , m_search(new SearchSession(std::make_unique<EpubSearchBackend>(), this))
{
    settings()->setThemeKey(QLatin1String(ReaderSettings::epubThemeKey));
    m_appliedStyle = style();
    connect(
        settings(), &ReaderSettings::fontSizeChanged, this, &EpubReaderController::onStyleChanged);
    connect(settings(), &ReaderSettings::lineHeightChanged, this,
        &EpubReaderController::onStyleChanged);
    connect(settings(), &ReaderSettings::themeChanged, this, &EpubReaderController::onStyleChanged);
    connect(m_link, &EpubNavigatorLink::pageRefused, this,
        [this](const QUrl &url, const QString &message) {
            if (addressing().resourceIndexOf(url) == m_resourceIndex)
                setChapterError(message);
        });
    connect(bridge(), &EpubPageBridge::pageReady, this, &EpubReaderController::onPageReady);
    connect(bridge(), &EpubPageBridge::locationReported, this,
        &EpubReaderController::onLocationReported);
    connect(bridge(), &EpubPageBridge::selectionReported, this,
        &EpubReaderController::onSelectionReported);
    connect(bridge(), &EpubPageBridge::neighbourRequested, this,
        &EpubReaderController::onNeighbourRequested);
}

EpubReaderController::~EpubReaderController()
{
    if (leftWithoutClosing())
        close();
}

EpubPageBridge *EpubReaderController::bridge() const
{
    return m_link->bridge();
}

EpubAddressing EpubReaderController::addressing() const
{
    return EpubAddressing(bookIdText(), m_publication);
}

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
    return { settings()->fontSize(), settings()->lineHeight(),
        ReaderTheme::fromStoredValue(settings()->theme()) };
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
    if (next == m_appliedStyle)
        return;
    m_appliedStyle = next;
    if (m_link->isPageReady())
        emit bridge()->preferences(EpubStyle::cssVariables(next.preferences()));
}

void EpubReaderController::beginPinch()
{
    m_pinch.setCurrentFontSize(settings()->fontSize());
    m_pinch.began();
}

void EpubReaderController::pinch(double scale)
{
    if (!m_pinch.isActive())
        return;
    if (const auto size = m_pinch.changed(scale))
        changeFontSize(*size);
}

void EpubReaderController::endPinch()
{
    m_pinch.ended();
}

// Sheets

void EpubReaderController::setShowSettings(bool show)
{
    setSheet(m_showSettings, show);
}

void EpubReaderController::setShowSearch(bool show)
{
    show = show && m_publication;
    // Each presentation starts empty; closing cancels the running search.
    if (show != m_showSearch)
        m_search->reset();
    setSheet(m_showSearch, show);
}

// Opening

void EpubReaderController::appear()
{
    if (m_closed || m_appeared)
        return;
    resolveBook();
    m_appeared = true;
    emit displayTitleChanged();
    if (!m_book) {
        finishLoading(EPUBServiceError::invalidURL().localizedDescription());
        return;
    }
    m_decorations.clear();
    if (m_appState)
        m_appState->markOpened(m_book->id());
    m_recorder.configure(m_book->progress);
    setScrubberProgress(m_recorder.current());
    emit locationChanged();
    // One turn later, so the loading view is on screen while the file opens.
    QTimer::singleShot(0, this, [this] { openPublication(); });
}

void EpubReaderController::openPublication()
{
    if (m_closed || m_publication || !m_book)
        return;
    const std::optional<QString> path
        = m_appState ? m_appState->library().fileURL(*m_book) : std::nullopt;
    try {
        m_publication = EPUBService::shared().openPublication(path.value_or(QString()));
    } catch (const Error &error) {
        finishLoading(error.localizedDescription());
        return;
    }
    m_places = EpubPlaces(m_publication);

    m_tableOfContents = m_publication->contents();
    if (m_tableOfContents.isEmpty())
        m_tableOfContents = m_publication->readingOrder();
    FlatContents<Link> rows = flattenEpubContents(m_tableOfContents);
    m_contentsLinks = std::move(rows.nodes);
    m_contents->setEntries(std::move(rows.entries));

    const QList<Link> &order = m_publication->readingOrder();
    const bool searchable = std::any_of(order.cbegin(), order.cend(), [](const Link &link) {
        return link.type.isEmpty() || link.type == u"application/xhtml+xml"
            || link.type == u"text/html";
    });
    searchBackend()->setSource(m_publication->filePath(), m_places.sections(), searchable);

    // The saved place: its resource, else its total progression; else the beginning.
    m_resourceIndex = 0;
    m_link->setPendingTarget(std::nullopt);
    if (m_book->epubLocator) {
        if (const auto locator = Locator::fromJson(*m_book->epubLocator)) {
            m_currentLocator = locator;
            const auto index = m_publication->readingOrderIndex(locator->href);
            if (index) {
                m_resourceIndex = *index;
                m_link->setPendingTarget(EpubAddressing::targetOf(*locator));
            } else if (locator->totalProgression) {
                if (const auto place = m_places.positions().locate(*locator->totalProgression)) {
                    m_resourceIndex = place->index;
                    m_link->setPendingTarget(
                        QVariantMap{ { QStringLiteral("progression"), place->progression } });
                }
            }
        }
    }

    const QString title = m_publication->metadata().title.value_or(QString()).trimmed();
    if (!title.isEmpty()) {
        m_displayTitle = title;
        emit displayTitleChanged();
        if (title != m_book->title && m_appState) {
            try {
                m_appState->library().updateTitle(m_book->id(), title);
                republish();
            } catch (const Error &) {
            } catch (const std::exception &) {
            }
        }
    }
    emit resourceChanged();
    finishLoading();
    QTimer::singleShot(0, this, [this] { applyHighlights(); });
}

QUrl EpubReaderController::attachProfile(QObject *object)
{
    if (!m_publication || m_closed)
        return {};
    QPointer<EpubReaderController> guard(this);
    const auto head = [guard] { return guard ? guard->headMarkup() : QByteArray(); };
    if (!m_link->attach(object, m_publication, addressing().host(), head))
        return {};
    m_link->setPageReady(false);
    return resourceUrl(m_resourceIndex, m_link->pendingFragment());
}

QUrl EpubReaderController::resourceUrl(qsizetype index, const QString &fragment) const
{
    return addressing().resourceUrl(index, fragment);
}

QUrl EpubReaderController::hrefUrl(const QString &href) const
{
    return addressing().hrefUrl(href);
}

std::optional<qsizetype> EpubReaderController::resourceIndexOf(const QUrl &url) const
{
    return addressing().resourceIndexOf(url);
}

bool EpubReaderController::allowsNavigation(const QUrl &url, bool clicked)
{
    if (addressing().isOwn(url))
        return true;
    if (clicked && opensExternally(url) && !m_closed)
        emit externalLinkRequested(url);
    return false;
}

bool EpubReaderController::opensExternally(const QUrl &url)
{
    return EpubAddressing::opensExternally(url);
}

// The navigator

void EpubReaderController::onPageReady(const QString &url)
{
    if (m_closed)
        return;
    const auto index = resourceIndexOf(QUrl(url));
    if (!index) {
        // A page outside the reading order: it takes no commands meant for ours.
        m_link->setPageReady(false);
        return;
    }
    if (*index != m_resourceIndex) {
        // An in-book link took the navigator elsewhere.
        setChapterError({});
        m_resourceIndex = *index;
        m_link->setPendingTarget(std::nullopt);
        emit resourceChanged();
    }
    m_link->setPageReady(true);
    const EpubStyle current = style();
    if (!(current == m_appliedStyle))
        m_appliedStyle = current;
    emit bridge()->preferences(EpubStyle::cssVariables(current.preferences()));
    emit bridge()->sections(m_places.sectionIds(m_resourceIndex));
    emit bridge()->decorations(decorationsFor(m_resourceIndex));
    emit bridge()->goTo(m_link->takePendingTarget());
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
    if (!index || *index != m_resourceIndex)
        return;
    handleLocationChange(m_places.reportedAt(*index, progression, scrollable, section));
}

Locator EpubReaderController::locatorAt(
    qsizetype index, double progression, const QString &section) const
{
    return m_places.locatorAt(index, progression, section);
}

void EpubReaderController::handleLocationChange(const Locator &locator)
{
    if (m_closed)
        return;
    m_currentLocator = locator;
    if (!locator.totalProgression) {
        emit locationChanged();
        return;
    }
    m_recorder.setCurrent(*locator.totalProgression);
    const double progress = m_recorder.current();
    if (!m_isScrubbing)
        setScrubberProgress(progress);
    m_pendingLocatorJSON = locator.toJson();
    emit locationChanged();
    if (m_recorder.shouldSaveWhileReading())
        commitProgress();
}

void EpubReaderController::commitProgress()
{
    savePosition(m_recorder.current(), std::nullopt, std::nullopt, m_pendingLocatorJSON);
}

void EpubReaderController::saveNow()
{
    if (!m_appeared || !m_book)
        return;
    if (m_recorder.shouldSaveOnLeaving())
        commitProgress();
}

void EpubReaderController::close()
{
    if (m_closed)
        return;
    saveNow();
    m_closed = true;
}

void EpubReaderController::republish()
{
    if (m_appState)
        m_appState->reload();
}

QString EpubReaderController::currentLocatorJson() const
{
    return m_currentLocator ? m_currentLocator->toJson().value_or(QString()) : QString();
}

QString EpubReaderController::scrubberLabel() const
{
    return ReadingProgress::percentText(m_scrubberProgress);
}

void EpubReaderController::setScrubberProgress(double progress)
{
    progress = ReadingProgress::clamped(progress);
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
    m_isScrubbing = editing;
    if (!editing)
        seek(m_scrubberProgress);
}

void EpubReaderController::seek(double progress)
{
    if (m_closed || !m_publication)
        return;
    if (const auto place = m_places.positions().locate(ReadingProgress::clamped(progress)))
        goToResource(place->index, { { QStringLiteral("progression"), place->progression } });
}

void EpubReaderController::go(const Locator &locator)
{
    if (m_closed || !m_publication)
        return;
    const auto index = m_publication->readingOrderIndex(locator.href);
    if (index) {
        goToResource(*index, EpubAddressing::targetOf(locator));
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
    if (index == m_resourceIndex && m_link->isPageReady()) {
        emit bridge()->goTo(target);
        return;
    }
    setChapterError({});
    m_resourceIndex = index;
    m_link->setPendingTarget(target);
    m_link->setPageReady(false);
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
    if (m_closed || !m_publication || !m_link->isPageReady())
        return;
    const qsizetype next = m_resourceIndex + (direction > 0 ? 1 : -1);
    if (next < 0 || next >= m_publication->readingOrder().size())
        return;
    goToResource(next, { { QStringLiteral("progression"), direction > 0 ? 0.0 : 1.0 } });
}

void EpubReaderController::selectContentsEntry(int row)
{
    setShowTOC(false);
    if (row < 0 || row >= m_contentsLinks.size() || m_closed || !m_publication)
        return;
    const Link &link = m_contentsLinks.at(row);
    if (link.href.isEmpty())
        return;
    const auto index = m_publication->readingOrderIndex(link.href);
    if (!index)
        return;
    QVariantMap target;
    if (!link.fragment().isEmpty())
        target.insert(
            QStringLiteral("fragment"), QUrl::fromPercentEncoding(link.fragment().toUtf8()));
    else
        target.insert(QStringLiteral("progression"), 0.0);
    goToResource(*index, target);
}

EpubSearchBackend *EpubReaderController::searchBackend() const
{
    return static_cast<EpubSearchBackend *>(&m_search->backend());
}

void EpubReaderController::selectSearchResult(int row)
{
    const QList<Locator> &results = searchBackend()->hits();
    const std::optional<Locator> chosen
        = row >= 0 && row < results.size() ? std::optional(results.at(row)) : std::nullopt;
    setShowSearch(false);
    if (chosen)
        go(*chosen);
}

void EpubReaderController::goTo(const Place &place)
{
    if (place.epubLocator)
        goToLocatorJson(*place.epubLocator);
}

// Selection, highlights, notes, bookmarks

void EpubReaderController::onSelectionReported(const QString &url, const QVariantMap &selection)
{
    if (m_closed)
        return;
    const auto index = resourceIndexOf(QUrl(url));
    std::optional<Locator> next = index && *index == m_resourceIndex
        ? m_places.selectionAt(*index, selection)
        : std::nullopt;
    if (next == m_selection)
        return;
    m_selection = std::move(next);
    emit selectionChanged();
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
    const double progress = m_selection->totalProgression.value_or(m_recorder.current());
    const ReadingNote note({ .quote = quote,
        .progress = progress,
        .epubLocator = json,
        .epubSelectionLocator = json,
        .color = configuredHighlightColor() });
    if (m_appState)
        m_appState->addNote(note, m_book->id());
    emit bridge()->clearSelection();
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
    setPending(selectedQuote(), m_selection);
    setShowNotes(true);
}

ReadingNote EpubReaderController::makeNoteDraft() const
{
    const std::optional<Locator> &selection = m_pendingNoteLocator;
    const std::optional<Locator> position = selection ? selection : m_currentLocator;
    const double progress = position && position->totalProgression ? *position->totalProgression
                                                                   : m_recorder.current();
    std::optional<QString> positionJSON = position ? position->toJson() : std::nullopt;
    if (!positionJSON)
        positionJSON = m_pendingLocatorJSON ? m_pendingLocatorJSON
                                            : (m_book ? m_book->epubLocator : std::nullopt);
    const std::optional<QString> selectionJSON = selection ? selection->toJson() : std::nullopt;
    return ReadingNote({ .quote = m_pendingNoteQuote,
        .progress = progress,
        .epubLocator = positionJSON,
        .epubSelectionLocator = selectionJSON,
        .color = configuredHighlightColor() });
}

void EpubReaderController::noteSaved()
{
    setPending(std::nullopt, std::nullopt);
    emit bridge()->clearSelection();
}

QString EpubReaderController::bookmarkTitle(const std::optional<Locator> &location, double progress)
{
    if (location && location->title) {
        const QString title = location->title->trimmed();
        if (!title.isEmpty())
            return title;
    }
    return QStringLiteral("EPUB · ") + ReadingProgress::percentText(progress);
}

void EpubReaderController::addBookmark()
{
    if (m_closed || !m_book || !m_appState)
        return;
    const std::optional<Locator> &location = m_currentLocator;
    const double progress = location && location->totalProgression ? *location->totalProgression
                                                                   : m_recorder.current();
    std::optional<QString> json = location ? location->toJson() : std::nullopt;
    if (!json)
        json = m_pendingLocatorJSON ? m_pendingLocatorJSON : m_book->epubLocator;
    m_appState->addBookmark(Bookmark(QUuid::createUuid(), Date::now(),
                                bookmarkTitle(location, progress), progress, std::nullopt, json),
        m_book->id());
}

QString EpubReaderController::highlightSignature() const
{
    const auto live = currentBook();
    return live ? EpubDecorations::signature(live->notes) : QString();
}

QVariantList EpubReaderController::decorationsFor(qsizetype index) const
{
    const auto live = currentBook();
    if (!live || !m_publication || index < 0 || index >= m_publication->readingOrder().size())
        return {};
    return EpubDecorations::forResource(live->notes, m_publication->readingOrder().at(index).href);
}

void EpubReaderController::applyHighlights()
{
    if (m_closed || !m_publication)
        return;
    if (m_decorations.apply(highlightSignature()) && m_link->isPageReady())
        emit bridge()->decorations(decorationsFor(m_resourceIndex));
}

void EpubReaderController::booksPublished()
{
    if (m_closed)
        return;
    applyHighlights();
}

} // namespace quillmere
