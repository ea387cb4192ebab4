#pragma once

#include "HighlightColor.h"
#include "PDFHighlightLine.h"

namespace quillmere {

// One stored highlight line to draw, in the colour of the note that owns it.
struct PdfRenderedHighlight
{
    PDFHighlightLine line;
    HighlightColor color;

    friend bool operator==(const PdfRenderedHighlight &a, const PdfRenderedHighlight &b)
    {
        return a.line == b.line && a.color == b.color;
    }
};

} // namespace quillmere
