/*
 * Adds up the pixels of the images a page declares by running its content through a poppler output
 * device that paints nothing. imagePixels() gives displayPage() an ImageCounter to draw on and a
 * Walk to pass to shouldEnd(), which poppler asks during the walk whether to give up. Both see the
 * same counter, so the walk can end once its total passes the limit.
 */
#include "PdfRenderCost.h"

#include <Gfx.h>
#include <GfxState.h>
#include <OutputDev.h>
#include <PDFDoc.h>
#include <goo/GooString.h>

#include <QFile>

namespace quillmere {

namespace {

// Counts what the page's images declare; draws nothing.
class ImageCounter final : public OutputDev
{
public:
    // A double, since a single declared image of 100000 × 100000 is 10^10 pixels, past the range
    // of an int.
    double pixels = 0;

    bool upsideDown() override { return true; }
    bool useDrawChar() override { return false; }
    // Type 3 glyphs may draw images: walk them as the renderer would.
    bool interpretType3Chars() override { return true; }

    // A tiling pattern's cell is drawn once and repeated, so one walk of the cell counts.
    bool useTilingPatternFill() override { return true; }
    bool tilingPatternFill(GfxState *, Gfx *gfx, Catalog *, GfxTilingPattern *pattern,
        const double *matrix, int, int, int, int, double, double) override
    {
        // A cell can itself be filled with a pattern, so nesting is capped: four levels are
        // walked, a fifth adds nothing. The decrement runs either way and keeps the depth
        // balanced.
        if (++m_patternDepth <= 4)
            gfx->drawForm(
                pattern->getContentStream(), pattern->getResDict(), matrix, pattern->getBBox());
        --m_patternDepth;
        // True even when the cell was skipped: on false poppler would draw the cell itself, once
        // per tile.
        return true;
    }

    // Shadings draw no images; skipping them keeps the walk quick.
    bool useShadedFills(int) override { return true; }
    bool functionShadedFill(GfxState *, GfxFunctionShading *) override { return true; }
    bool axialShadedFill(GfxState *, GfxAxialShading *, double, double) override { return true; }
    bool radialShadedFill(GfxState *, GfxRadialShading *, double, double) override { return true; }
    bool gouraudTriangleShadedFill(GfxState *, GfxGouraudTriangleShading *) override
    {
        return true;
    }
    bool patchMeshShadedFill(GfxState *, GfxPatchMeshShading *) override { return true; }

    void drawImageMask(
        GfxState *, Object *, Stream *, int width, int height, bool, bool, bool) override
    {
        add(width, height);
    }
    void drawImage(GfxState *, Object *, Stream *, int width, int height, GfxImageColorMap *, bool,
        const int *, bool) override
    {
        add(width, height);
    }
    void drawMaskedImage(GfxState *, Object *, Stream *, int width, int height, GfxImageColorMap *,
        bool, Stream *, int maskWidth, int maskHeight, bool, bool) override
    {
        add(width, height);
        // The mask is a stream with a size of its own: a 1000 × 1000 image under a 2000 × 2000
        // mask counts 5 million.
        add(maskWidth, maskHeight);
    }
    void drawSoftMaskedImage(GfxState *, Object *, Stream *, int width, int height,
        GfxImageColorMap *, bool, Stream *, int maskWidth, int maskHeight, GfxImageColorMap *,
        bool) override
    {
        add(width, height);
        add(maskWidth, maskHeight);
    }

private:
    void add(int width, int height)
    {
        // Sizes that are zero or negative are passed over, so the total never falls.
        if (width > 0 && height > 0)
            pixels += double(width) * double(height);
    }

    int m_patternDepth = 0;
};

struct Walk
{
    const ImageCounter *counter;
    double limit;
    const std::function<bool()> *stop;
    bool stopped = false;
};

// The limit is tested first, so a walk past it still yields its count. A total equal to the limit
// goes on.
bool shouldEnd(void *data)
{
    auto *walk = static_cast<Walk *>(data);
    if (walk->counter->pixels > walk->limit)
        return true;
    // Calling an empty std::function throws, hence the test before the call.
    if (*walk->stop && (*walk->stop)()) {
        walk->stopped = true;
        return true;
    }
    return false;
}

} // namespace

PdfRenderCost::PdfRenderCost(const QString &filePath)
{
    auto document = std::make_unique<PDFDoc>(
        std::make_unique<GooString>(QFile::encodeName(filePath).toStdString()));
    // A document that failed to open is dropped; the null pointer makes imagePixels() return 0.
    if (document->isOk())
        m_document = std::move(document);
}

// Defined here because unique_ptr needs the complete PDFDoc, which the header only declares.
PdfRenderCost::~PdfRenderCost() = default;

double PdfRenderCost::imagePixels(
    int pageIndex, double limit, const std::function<bool()> &stop) const
{
    if (!m_document || pageIndex < 0 || pageIndex >= m_document->getNumPages())
        return 0;
    ImageCounter counter;
    // Lives on this stack frame, which outlasts the walk. Poppler numbers pages from 1, hence
    // pageIndex + 1 below.
    Walk walk{ &counter, limit, &stop };
    // The same boxes and annotations as the page renders with.
    m_document->displayPage(
        &counter, pageIndex + 1, 72, 72, 0, false, true, false, shouldEnd, &walk);
    // After a walk cut short by the limit this is a partial count, already above the limit.
    return walk.stopped ? -1 : counter.pixels;
}

} // namespace quillmere
