#pragma once

#include <QString>

#include <functional>
#include <memory>

class PDFDoc;

namespace quillmere {

// What drawing a page would cost, found by walking its content without drawing anything.
// Decoding images is what makes a page slow: the work grows with the width × height each
// image declares, whatever the file holds and whatever the scale, and no drawing can be
// interrupted inside one image. So the declared pixels are counted before a page is drawn.
class PdfRenderCost
{
public:
    explicit PdfRenderCost(const QString &filePath);
    ~PdfRenderCost();
    PdfRenderCost(const PdfRenderCost &) = delete;
    PdfRenderCost &operator=(const PdfRenderCost &) = delete;

    // The image pixels the page declares (counting forms, patterns, Type 3 glyphs and
    // annotations), stopping early once past `limit` or when `stop` says so. Negative when
    // the walk was stopped by `stop`; zero for a file or page the walk cannot read.
    double imagePixels(int pageIndex, double limit, const std::function<bool()> &stop) const;

private:
    std::unique_ptr<PDFDoc> m_document;
};

} // namespace quillmere
