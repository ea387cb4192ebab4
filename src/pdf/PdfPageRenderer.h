#pragma once

#include <QFuture>
#include <QImage>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <mutex>
#include <vector>

namespace quillmere {

class PdfDocument;

// Renders pages of one PDF file on a pool of threads. A poppler document is never shared
// between threads at once: each render borrows a document of its own from a small stock.
class PdfPageRenderer
{
public:
    explicit PdfPageRenderer(QString filePath, int maxThreads = 0);
    ~PdfPageRenderer(); // waits for renders in flight
    PdfPageRenderer(const PdfPageRenderer &) = delete;
    PdfPageRenderer &operator=(const PdfPageRenderer &) = delete;

    // The page at `scale` pixels per point on white; a null image when it cannot be drawn.
    QFuture<QImage> render(int pageIndex, double scale);

private:
    std::unique_ptr<PdfDocument> borrow();
    void giveBack(std::unique_ptr<PdfDocument> document);

    QString m_filePath;
    QThreadPool m_pool;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<PdfDocument>> m_idle;
};

} // namespace quillmere
