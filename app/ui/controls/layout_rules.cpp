/*
 * Chooses the compact or wide layout by window width, and centres a content column no wider than
 * kMaxContentWidth; LayoutRules hands both to QML.
 */
#include "ui/controls/layout_rules.h"

#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace couchwave {

bool isCompactWidth(qreal windowWidth)
{
    return !std::isnan(windowWidth) && windowWidth < kCompactBreakpoint;
}

ContentWidth contentWidthFor(qreal available, qreal leftInset, qreal rightInset)
{
    if (std::isnan(available) || std::isinf(available))
        return {};
    const qreal usable = std::max<qreal>(available - leftInset - rightInset, 0);
    const qreal width = std::min(usable, kMaxContentWidth);
    // Example: available 800 with insets 20 and 30 gives usable 750, width 500, and margins 145
    // and 155.
    const qreal margin = std::max<qreal>((usable - width) / 2, 0);
    return {width, leftInset + margin, rightInset + margin};
}

// The engine owns the instance it asked for.
LayoutRules* LayoutRules::create(QQmlEngine*, QJSEngine*)
{
    return new LayoutRules;
}

} // namespace couchwave
