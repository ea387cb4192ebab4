#pragma once

#include "LaidOutText.h"
#include "TextLinePass.h"
#include "TextLineStyle.h"
#include "TextLineTable.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace quillmere {

// Drives the background passes that lay a view's text out and holds the table on screen. Bursts
// of changes within one turn cost one pass; a pass superseded by a later change never lands. From
// kPreviewFrom units a pass first lands a preview (the lines around the place to show exact, the
// rest estimated), then the whole table.
class LineTableDriver : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kPreviewFrom = 2'000'000;

    // What the view wants laid out at this moment.
    struct Request
    {
        bool ready = false; // false: nothing is laid out yet (no text handed in, no width)
        QString text;
        TextLineStyle style;
        qreal horizontalMargin = 0;
    };

    // A whole table that has just been put on screen.
    struct Landing
    {
        bool wasBusy = false; // nothing was on screen before it
        // It replaces a preview; then the offset at the view's top before and its depth in its
        // line.
        bool replacesPreview = false;
        qint64 anchorOffset = 0;
        double anchorDelta = 0;
    };

    // The view the driver serves.
    class Host
    {
    public:
        virtual Request wantedLayout() const = 0;
        // Where a preview's exact lines go (its delivery is the driver's own).
        virtual TextLinePass::Preview previewPlace() const = 0;
        // The content y at the top of the view.
        virtual double viewTop() const = 0;
        virtual void passStarted() = 0;
        // anchor: the offset the preview asks for at the view's top.
        virtual void previewLanded(qint64 anchor, bool wasBusy) = 0;
        virtual void tableLanded(const Landing &landing) = 0;

    protected:
        ~Host() = default;
    };

    LineTableDriver(Host &host, qreal topInset);
    ~LineTableDriver() override;

    // Lays the text out again on the next turn, unless the pass running or the table on screen
    // already is what the host then wants.
    void schedule();
    // Drops the table on screen (a new text).
    void clear() { m_shown.reset(); }

    // The table on screen, or null before the first one has landed.
    LaidOutText *shown() const { return m_shown.get(); }
    // The table on screen is a preview.
    bool isProvisional() const { return m_provisional; }
    quint64 generation() const { return m_generation; }

private:
    void startPassIfNeeded();
    // The running pass lays out what the host now wants.
    bool passIsWanted() const;
    bool isSuperseded(quint64 generation) const;
    void landPreview(quint64 generation, std::shared_ptr<const TextLineTable> table, qint64 anchor);
    void landPass(quint64 generation, std::shared_ptr<const TextLineTable> table);
    void show(std::shared_ptr<const TextLineTable> table);

    Host &m_host;
    const qreal m_topInset;
    QThreadPool m_pool;
    std::shared_ptr<TextLinePass> m_pass;
    TextLineStyle m_passStyle;
    qreal m_passMargin = 0;
    QString m_passText;
    bool m_layoutQueued = false;
    quint64 m_generation = 0;
    std::unique_ptr<LaidOutText> m_shown;
    bool m_provisional = false;
};

} // namespace quillmere
