#pragma once

#include "AppState.h"
#include "Book.h"
#include "HighlightColor.h"
#include "ReaderSession.h"
#include "ReadingNote.h"
#include "SceneMonitor.h"
#include "SearchSession.h"
#include "TextChapter.h"
#include "TxtContents.h"
#include "TxtLoadOutcome.h"
#include "TxtLoadPass.h"
#include "TxtSearchBackend.h"
#include "TxtTextHighlight.h"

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
    Q_PROPERTY(QString title READ title NOTIFY bookChanged)
    Q_PROPERTY(double initialProgress READ initialProgress NOTIFY bookChanged)

    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadProgressChanged)
    Q_PROPERTY(LoadPhase loadPhase READ loadPhase NOTIFY loadProgressChanged)
    Q_PROPERTY(QString loadingText READ loadingText NOTIFY loadProgressChanged)
    Q_PROPERTY(QString loadPercentText READ loadPercentText NOTIFY loadProgressChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY textChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
    Q_PROPERTY(bool hasEncodingName READ hasEncodingName NOTIFY textChanged)
    Q_PROPERTY(QString encodingName READ encodingNameText NOTIFY textChanged)
    Q_PROPERTY(QString textEncoding READ textEncodingRaw NOTIFY currentBookChanged)
    Q_PROPERTY(bool searchEnabled READ searchEnabled NOTIFY textChanged)
    Q_PROPERTY(quillmere::ContentsModel *chapters READ chapterModel CONSTANT)
    Q_PROPERTY(quillmere::SearchSession *search READ searchSession CONSTANT)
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
    // The loading view: "正在打开…", a bar with the percentage, then "正在整理文本…".
    enum LoadPhase { Opening, ReadingFile, Organizing };
    Q_ENUM(LoadPhase)

    struct Range
    {
        qint64 location = 0;
        qint64 length = 0;

        friend bool operator==(const Range &, const Range &) = default;
    };

    explicit TxtReaderController(QObject *parent = nullptr);
    // The book as it was when the reader opened: its id, title, file name and saved position.
    // Settings ("reader.highlightColor", "reader.fontSize") come from `defaults` when given.
    TxtReaderController(AppState &appState, const Book &book, UserDefaults *defaults = nullptr,
        QObject *parent = nullptr);
    ~TxtReaderController() override;

    // Replaces the file decoder (tests); takes effect from the next load.
    void setDecoder(TxtLoadPass::Decoder decoder) { m_decoder = std::move(decoder); }

    QString title() const;
    // The position a new text view restores: the last one reported, else the saved one
    // (unclamped: the text view makes sense of a stored NaN or 1.7 itself).
    double initialProgress() const;
    // "<UUID>-<encoding>" or "<UUID>-auto": a new identity reads the file again.
    QString loadIdentity() const;

    double loadProgress() const { return m_loadProgress; }
    LoadPhase loadPhase() const;
    QString loadingText() const;
    QString loadPercentText() const;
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
    ContentsModel *chapterModel() const { return m_chapters; }
    // The detected headings, in the chapter sheet's row order.
    const QList<TextChapter> &chapters() const { return m_chapterList; }
    SearchSession *searchSession() const { return m_search; }
    TxtSearchBackend *searchBackend() const;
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

    bool hasPendingNoteQuote() const { return m_pendingNoteQuote.has_value(); }
    QString pendingNoteQuoteText() const { return m_pendingNoteQuote.value_or(QString()); }
    const std::optional<Range> &pendingNoteRange() const { return m_pendingNoteRange; }
    bool hasPendingNoteRange() const { return m_pendingNoteRange.has_value(); }

    ReadingNote makeNoteDraft() const override;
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
    // The bookmarks sheet's "添加当前位置".
    Q_INVOKABLE void addBookmark();

    // Hands the book text to a page (a BookTextView) in C++, now and after every new text. The
    // text never passes through the QML engine, whose collector would keep a closed book's
    // copy alive into the next open.
    Q_INVOKABLE void attachPage(QObject *page);

    // The settings sheet's encoding picker; an empty text is automatic detection.
    Q_INVOKABLE void changeTextEncoding(const QString &rawValue);

signals:
    void currentBookChanged();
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
    bool hasContent() const override { return m_text.has_value(); }
    void goTo(const Place &place) override { jumpToProgress(place.progress); }
    void noteSaved() override;
    void sceneResigning() override { resignActive(); }

private:
    TxtReaderController(UserDefaults *defaults, QObject *parent);
    void refreshHighlights();
    void loadText();
    void applyProgress(quint64 generation, double progress);
    void applyOutcome(quint64 generation, TxtLoadOutcome outcome);
    void setLoadProgress(double progress);
    void setScrubberProgress(double progress);
    void setCurrent(double progress);
    void saveOnLeaving();
    void setPending(std::optional<QString> quote, std::optional<Range> range);

    TxtLoadPass::Decoder m_decoder;

    QString m_loadedIdentity;
    quint64 m_generation = 0;

    std::optional<QString> m_text;
    std::optional<QString> m_encodingName;
    double m_loadProgress = 0;
    ContentsModel *m_chapters;
    QList<TextChapter> m_chapterList;
    SearchSession *m_search;
    QList<TxtTextHighlight> m_highlights;
    std::optional<TextEncoding> m_lastEncoding;

    bool m_showSettings = false;
    bool m_showSearch = false;

    double m_scrubberProgress = 0;
    bool m_isScrubbing = false;
    std::optional<double> m_reported;

    QPointer<QObject> m_page;
    std::optional<Range> m_pendingNoteRange;
};

} // namespace quillmere
