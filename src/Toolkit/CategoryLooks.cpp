/*
 * Maps a title shown in the interface back to its category's type by an exact, case-sensitive
 * match against the look table.
 */
#include "Toolkit/CategoryLooks.h"

namespace CategoryLooks {

int typeOfTitle(const QString& title) {
    // Non-category rows (the overview, All Files, Similars) are skipped, so their titles fall
    // through to Unknown.
    for (const Look& look : kLooks)
        if (DuplicatesCategoryTypes::isCategory(look.type) && title == QLatin1String(look.title))
            return look.type;
    return DuplicatesCategoryTypeUnknown;
}

} // namespace CategoryLooks
