#pragma once

#include "AppState.h"
#include "Book.h"
#include "HighlightColor.h"
#include "ProgressRecorder.h"
#include "ReaderSession.h"
#include "ReadingNote.h"
#include "SceneMonitor.h"
#include "TextChapter.h"
#include "TxtChapterListModel.h"
#include "TxtLoadOutcome.h"
#include "TxtLoadPass.h"
#include "TxtSearchSession.h"
#include "TxtTextHighlight.h"
#include "UserDefaults.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace quillmere {

// Everything the text reader knows and decides, for one book from opening to closing: loading
// the text off the GUI thread, the reading position and its saves, highlights, notes and
// bookmarks, and the chapter and search sheets. The view shows this state and forwards the
// user's actions; the text view item answers the scroll and selection requests it emits.
class TxtReaderController : public quillmere::ReaderSession
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        quillmere::UserDefaults *defaults READ defaults WRITE setDefaults NOTIFY defaultsChanged)
    Q_PROPERTY(QString title READ title NOTIFY bookChanged)
    Q_PROPERTY(double initialProgress READ initialProgress NOTIFY bookChanged)

    Q_PROPERTY(ContentState contentState READ contentState NOTIFY contentStateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY contentStateChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(LoadPhase loadPhase READ loadPhase NOTIFY loadProgressChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY loadProgressChanged)
    Q_PROPERTY(QString loadPercentText READ loadPercentText NOTIFY loadProgressChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY contentStateChanged)
    Q_PROPERTY(QString failureTitle READ failureTitle CONSTANT)
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool hasEncodingName READ hasEncodingName NOTIFY textChanged)
    Q_PROPERTY(QString encodingName READ encodingNameText NOTIFY textChanged)
    Q_PROPERTY(QString textEncoding READ textEncodingRaw NOTIFY currentBookChanged)
    Q_PROPERTY(bool searchEnabled READ searchEnabled NOTIFY textChanged)
    Q_PROPERTY(quillmere::TxtChapterListModel *chapters READ chapterModel CONSTANT)
    Q_PROPERTY(quillmere::TxtSearchSession *search READ searchSession CONSTANT)
    Q_PROPERTY(QVariantList highlights READ highlightList NOTIFY highlightsChanged)

    Q_PROPERTY(bool showSettings READ showSettings WRITE setShowSettings NOTIFY sheetsChanged)
    Q_PROPERTY(bool showSearch READ showSearch WRITE setShowSearch NOTIFY sheetsChanged)

    Q_PROPERTY(double scrubberProgress READ scrubberProgress NOTIFY scrubberChanged)
    Q_PROPERTY(QString scrubberLabel READ scrubberLabel NOTIFY scrubberChanged)
    Q_PROPERTY(bool isScrubbing READ isScrubbing NOTIFY scrubberChanged)
    Q_PROPERTY(double currentProgress READ currentProgress NOTIFY currentProgressChanged)

    Q_PROPERTY(bool hasPendingNoteQuote READ hasPendingNoteQuote NOTIFY pendingNoteChanged)
    Q_PROPERTY(QString pendingNoteQuote READ pendingNoteQuoteText NOTIFY pendingNoteChanged)
    Q_PROPERTY(bool hasPendingNoteRange READ hasPendingNoteRange NOTIFY pendingNoteChanged)

public:
    // The front layer of the page, decided in this order.
    enum ContentState { Loading, Failed, Reading, Blank };
    Q_ENUM(ContentState)
    // The loading view: "正在打开…", a bar with the percentage, then "正在整理文本…".
    enum LoadPhase { Opening, ReadingFile, Organizing };
    Q_ENUM(LoadPhase)

    struct Range
    {
        qint64 location = 0;
        qint64 length = 0;

        friend bool operator==(const Range &, const Range &) = default;
    };

    static constexpr double minimumFontSize = 14;
    static constexpr double maximumFontSize = 32;

    explicit TxtReaderController(QObject *parent = nullptr);
    // The book as it was when the reader opened: its id, title, file name and saved position.
    TxtReaderController(AppState &appState, const Book &book, UserDefaults *defaults = nullptr,
        QObject *parent = nullptr);
    ~TxtReaderController() override;

    // Settings come from here ("reader.highlightColor", "reader.fontSize"); without one the
    // user's own store is used.
    UserDefaults *defaults() const;
    void setDefaults(UserDefaults *defaults);
    // Replaces the file decoder (tests); takes effect from the next load.
    void setDecoder(TxtLoadPass::Decoder decoder) { m_decoder = std::move(decoder); }
    ProgressRecorder &recorder() { return m_recorder; }

    QString title() const;
    // The position a new text view restores: the last one reported, else the saved one
    // (unclamped: the text view makes sense of a stored NaN or 1.7 itself).
    double initialProgress() const;
    // "<UUID>-<encoding>" or "<UUID>-auto": a new identity reads the file again.
    QString loadIdentity() const;

    ContentState contentState() const;
    bool isLoading() const { return m_isLoading; }
    double loadProgress() const { return m_loadProgress; }
    LoadPhase loadPhase() const;
    QString loadingText() const;
    QString loadPercentText() const;
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    QString errorMessageText() const { return m_errorMessage.value_or(QString()); }
    static QString failureTitle();
    bool hasText() const { return m_text.has_value(); }
    // The toolbar's search button: only once a text has arrived.
    bool searchEnabled() const { return hasText(); }
    QString text() const { return m_text.value_or(QString()); }
    bool hasEncodingName() const { return m_encodingName.has_value(); }
    const std::optional<QString> &encodingName() const { return m_encodingName; }
    QString encodingNameText() const { return m_encodingName.value_or(QString()); }
    // The book's override as its raw value; empty for automatic detection.
    QString textEncodingRaw() const;
    // The view exists only while the text is shown; requests to it are dropped otherwise.
    bool hasTextView() const { return contentState() == Reading; }
    TxtChapterListModel *chapterModel() const { return m_chapters; }
    TxtSearchSession *searchSession() const { return m_search; }
    const QList<TxtTextHighlight> &textHighlights() const { return m_highlights; }
    QVariantList highlightList() const;

    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    bool showSearch() const { return m_showSearch; }
    void setShowSearch(bool show);

    double scrubberProgress() const { return m_scrubberProgress; }
    QString scrubberLabel() const;
    bool isScrubbing() const { return m_isScrubbing; }
    double currentProgress() const { return m_recorder.current(); }

    const std::optional<QString> &pendingNoteQuote() const { return m_pendingNoteQuote; }
    bool hasPendingNoteQuote() const { return m_pendingNoteQuote.has_value(); }
    QString pendingNoteQuoteText() const { return m_pendingNoteQuote.value_or(QString()); }
    const std::optional<Range> &pendingNoteRange() const { return m_pendingNoteRange; }
    bool hasPendingNoteRange() const { return m_pendingNoteRange.has_value(); }

    // "reader.highlightColor", yellow when it names no colour.
    HighlightColor configuredHighlightColor() const;
    ReadingNote makeNoteDraft() const;
    void saveNewNote(const ReadingNote &note);
    static QString bookmarkTitle(double progress);

    // The screen appeared: takes the saved position, stamps the book opened and starts the
    // first load.
    Q_INVOKABLE void appear();
    // The screen goes away: saves a move of more than 0.0005; nothing afterwards touches the
    // view state.
    Q_INVOKABLE void close();
    // The application leaves the foreground (also wired to the scene monitor).
    Q_INVOKABLE void resignActive();

    // The text view's position report, a fraction of the scrollable height.
    Q_INVOKABLE void handleProgress(double progress);
    Q_INVOKABLE void commitProgress();
    // The scrubber: every change of its value, and the start and end of a drag.
    Q_INVOKABLE void scrubTo(double value);
    Q_INVOKABLE void setScrubbing(bool editing);
    Q_INVOKABLE void jumpToProgress(double progress);
    // The bookmarks and notes sheets' rows: close that sheet, then move to the stored position.
    Q_INVOKABLE void jumpToBookmark(const QString &bookmarkId);
    Q_INVOKABLE void jumpToNote(const QString &noteId);
    // The search sheet's rows: close it, then select the hit in the text.
    Q_INVOKABLE void selectSearchResult(qint64 resultId);
    void selectSearchRange(Range range);
    // The chapter sheet's rows: close it, then put the heading line near the top.
    Q_INVOKABLE void selectChapter(int row);
    void selectChapterAt(qint64 location);

    // The selection menu's "划线" and "笔记", with the range as the view reported it.
    Q_INVOKABLE void addQuickHighlight(qint64 location, qint64 length, const QString &quote);
    Q_INVOKABLE void quickNote(qint64 location, qint64 length, const QString &quote);
    // The toolbar's "笔记", with the view's selection (a negative location for none).
    Q_INVOKABLE void captureNoteFromSelection(qint64 location, qint64 length);
    // The notes sheet: a new draft (the note's JSON form), and saving a new note.
    Q_INVOKABLE QJsonObject noteDraft() const;
    Q_INVOKABLE void saveNote(const QJsonObject &note);
    // The bookmarks sheet's "添加当前位置".
    Q_INVOKABLE void addBookmark();

    // Hands the book text to a page (a BookTextView) in C++, now and after every new text. The
    // text never passes through the QML engine, whose collector would keep a closed book's
    // copy alive into the next open.
    Q_INVOKABLE void attachPage(QObject *page);

    // The settings sheet's encoding picker; an empty text is automatic detection.
    Q_INVOKABLE void changeTextEncoding(const QString &rawValue);
    // A pinch or Ctrl+wheel asked for this size; stored within 14...32.
    Q_INVOKABLE void changeFontSize(double size);

signals:
    void defaultsChanged();
    void currentBookChanged();
    void contentStateChanged();
    void loadProgressChanged();
    void textChanged();
    void highlightsChanged();
    void scrubberChanged();
    void currentProgressChanged();
    void pendingNoteChanged();

    // Requests to the text view.
    void scrollToFractionRequested(double fraction, bool animated);
    // Select the range and scroll it into view; already cut to the text.
    void selectRangeRequested(qint64 location, qint64 length);
    // Put the line of this character 12 pixels below the top edge, as far as the text allows.
    void scrollToCharacterRequested(qint64 index);
    void clearSelectionRequested();

protected:
    void booksPublished() override;
    void bookSelected() override { refreshHighlights(); }
    void sceneResigning() override { resignActive(); }

private:
    void refreshHighlights();
    void loadText();
    void applyProgress(quint64 generation, double progress);
    void applyOutcome(quint64 generation, TxtLoadOutcome outcome);
    void setLoadProgress(double progress);
    void setScrubberProgress(double progress);
    void setCurrent(double progress);
    void saveOnLeaving();
    void setPending(std::optional<QString> quote, std::optional<Range> range);

    QPointer<UserDefaults> m_defaults;
    mutable std::unique_ptr<UserDefaults> m_ownDefaults;
    TxtLoadPass::Decoder m_decoder;
    ProgressRecorder m_recorder;

    QString m_loadedIdentity;
    quint64 m_generation = 0;

    std::optional<QString> m_text;
    std::optional<QString> m_encodingName;
    std::optional<QString> m_errorMessage;
    bool m_isLoading = true;
    double m_loadProgress = 0;
    TxtChapterListModel *m_chapters;
    TxtSearchSession *m_search;
    QList<TxtTextHighlight> m_highlights;
    std::optional<TextEncoding> m_lastEncoding;

    bool m_showSettings = false;
    bool m_showSearch = false;

    double m_scrubberProgress = 0;
    bool m_isScrubbing = false;
    std::optional<double> m_reported;

    QPointer<QObject> m_page;
    std::optional<QString> m_pendingNoteQuote;
    std::optional<Range> m_pendingNoteRange;
};

} // namespace quillmere
