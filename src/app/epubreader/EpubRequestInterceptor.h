#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>

namespace quillmere {

// Nothing a page asks for leaves the book: only the book's own epub:// host, data: and blob:.
class EpubRequestInterceptor : public QWebEngineUrlRequestInterceptor
{
    Q_OBJECT

public:
    explicit EpubRequestInterceptor(QString host, QObject *parent = nullptr);

    static bool allows(const QUrl &url, const QString &host);
    void interceptRequest(QWebEngineUrlRequestInfo &info) override;

private:
    QString m_host;
};

} // namespace quillmere
