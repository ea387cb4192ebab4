/*
 * Splits the href at its first "#" on each call; without one, the whole href is the path.
 */
#include "Link.h"

namespace quillmere {

QString Link::path() const
{
    const qsizetype hash = href.indexOf(u'#');
    return hash < 0 ? href : href.left(hash);
}

QString Link::fragment() const
{
    const qsizetype hash = href.indexOf(u'#');
    return hash < 0 ? QString() : href.mid(hash + 1);
}

} // namespace quillmere
