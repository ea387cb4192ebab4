/*
 * Maps a point on a page to a position between characters, first choosing a line by height and
 * then a place in it by x.
 */
#include "PdfPageText.h"

#include <cmath>
#include <limits>

namespace quillmere {

int PdfPageText::indexAt(const QPointF &point) const
{
    // The line nearest to the point vertically, then the place within it by x.
    int bestLine = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0; i < size(); ++i) {
        const QRectF &box = boxes.at(i);
        if (box.isEmpty())
            continue;
        // Page y grows upwards, so bottom(), the larger y, is the visually upper edge.
        const double distance = point.y() > box.bottom() ? point.y() - box.bottom()
            : point.y() < box.top()                      ? box.top() - point.y()
                                                         : 0.0;
        if (distance < bestDistance) {
            bestDistance = distance;
            bestLine = lines.at(i);
        }
    }
    if (bestLine < 0)
        return 0;
    int first = -1;
    int last = -1;
    for (int i = 0; i < size(); ++i) {
        if (lines.at(i) != bestLine)
            continue;
        if (first < 0)
            first = i;
        last = i;
        const QRectF &box = boxes.at(i);
        // Character centres decide: with centres at 10, 20 and 30, x = 22 gives the third
        // character's index, and x = 35 the place after it.
        if (!box.isEmpty() && point.x() < box.center().x())
            return i;
    }
    return last >= 0 ? last + 1 : 0;
}

} // namespace quillmere
