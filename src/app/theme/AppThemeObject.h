#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantList>

namespace quillmere {

class Appearance;

// The application colours and the appearance for the views (the QML singleton "AppTheme").
// Background, card and the accent's text colour follow the appearance.
class AppThemeObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY appearanceChanged)
    Q_PROPERTY(QColor background READ background NOTIFY appearanceChanged)
    Q_PROPERTY(QColor card READ card NOTIFY appearanceChanged)
    Q_PROPERTY(QUrl logo READ logo CONSTANT)
    Q_PROPERTY(bool dark READ isDark NOTIFY appearanceChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion NOTIFY reduceMotionChanged)

public:
    explicit AppThemeObject(Appearance &appearance, QObject *parent = nullptr);

    QColor accent() const;
    QColor accentText() const;
    QColor background() const;
    QColor card() const;
    QUrl logo() const;
    bool isDark() const;
    bool reduceMotion() const;

    // The two colours of a book's generated cover, darker first; empty for a malformed identifier.
    Q_INVOKABLE QVariantList coverPalette(const QString &bookID) const;

signals:
    void appearanceChanged();
    void reduceMotionChanged();

private:
    Appearance &m_appearance;
};

} // namespace quillmere
