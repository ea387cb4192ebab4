#pragma once

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quillmere {

// The object the page script talks to over the web channel. Reports come in through the
// invokable methods; commands go out as signals the script listens to. It decides nothing.
class EpubPageBridge : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("provided by EpubReaderController")

public:
    using QObject::QObject;

    // The page's script is connected: it can take commands now.
    Q_INVOKABLE void ready(const QString &url) { emit pageReady(url); }
    // Where the page is: its progression (0 when nothing scrolls), whether it scrolls and the
    // last of the sections it was given that starts at or before the place.
    Q_INVOKABLE void location(
        const QString &url, double progression, bool scrollable, const QString &section = {})
    {
        emit locationReported(url, progression, scrollable, section);
    }
    // The selection as text with its context, or null when nothing is selected.
    Q_INVOKABLE void selection(const QString &url, const QVariant &selection)
    {
        emit selectionReported(url, selection.toMap());
    }
    // Scrolled or paged past an end: +1 for the next resource, -1 for the previous one.
    Q_INVOKABLE void neighbour(int direction) { emit neighbourRequested(direction); }

signals:
    void pageReady(const QString &url);
    void locationReported(
        const QString &url, double progression, bool scrollable, const QString &section = {});
    void selectionReported(const QString &url, const QVariantMap &selection);
    void neighbourRequested(int direction);

    // To the page.
    void goTo(const QVariantMap &target);
    // The element ids of the contents entries into the page, for its section reports.
    void sections(const QStringList &ids);
    void preferences(const QVariantMap &variables);
    void decorations(const QVariantList &decorations);
    void clearSelection();
};

} // namespace quillmere
