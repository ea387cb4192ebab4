#pragma once

#include <QFuture>
#include <QImage>
#include <QString>

#include <memory>

namespace quillmere {

// Renders pages of one PDF file on a pool of threads. A poppler document is never shared
// between threads at once: each render borrows a document of its own from a small stock.
class PdfPageRenderer
{
public:
    explicit PdfPageRenderer(QString filePath, int maxThreads = 0);
    // Calls off every render and returns without waiting for them.
    ~PdfPageRenderer();
    PdfPageRenderer(const PdfPageRenderer &) = delete;
    PdfPageRenderer &operator=(const PdfPageRenderer &) = delete;

    // The page at `scale` pixels per point on white; a null image when it cannot be drawn, a
    // white page when drawing it would cost too much. Cancelling the future calls the render
    // off (the future then holds no result).
    QFuture<QImage> render(int pageIndex, double scale);

    // Calls off every render asked for so far.
    void cancelAll();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace quillmere
