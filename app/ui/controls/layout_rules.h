#pragma once

#include "desktop/window_geometry.h"

#include <QObject>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace couchwave {

// Below this window width screens use their compact layout.
inline constexpr qreal kCompactBreakpoint = 700;
// The widest content column of a screen.
inline constexpr qreal kMaxContentWidth = 500;

// True when the window is narrower than the breakpoint; a width that is not a number is wide.
bool isCompactWidth(qreal windowWidth);

// A screen's content column and the margins that centre it.
struct ContentWidth
{
    Q_GADGET
    Q_PROPERTY(qreal width MEMBER width)
    Q_PROPERTY(qreal leadingMargin MEMBER leadingMargin)
    Q_PROPERTY(qreal trailingMargin MEMBER trailingMargin)
public:
    qreal width = kMaxContentWidth;
    qreal leadingMargin = 0;
    qreal trailingMargin = 0;
    bool operator==(const ContentWidth&) const = default;
};

// `available` infinite or NaN: the full column without margins.
ContentWidth contentWidthFor(qreal available, qreal leftInset = 0, qreal rightInset = 0);

// The layout rules for QML (`Layout`).
class LayoutRules : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(LayoutRules)
    QML_SINGLETON
    Q_PROPERTY(qreal compactBreakpoint READ compactBreakpoint CONSTANT)
    // The window shell's minimum, so the window and the shell cannot disagree.
    Q_PROPERTY(QSizeF minimumWindowSize READ minimumWindowSize CONSTANT)
public:
    static LayoutRules* create(QQmlEngine*, QJSEngine*);
    qreal compactBreakpoint() const { return kCompactBreakpoint; }
    QSizeF minimumWindowSize() const { return {kMinimumWindowWidth, kMinimumWindowHeight}; }
    Q_INVOKABLE bool isCompact(qreal windowWidth) const { return isCompactWidth(windowWidth); }
    Q_INVOKABLE couchwave::ContentWidth contentWidthFor(qreal available, qreal leftInset = 0, qreal rightInset = 0) const
    {
        return couchwave::contentWidthFor(available, leftInset, rightInset);
    }
};

} // namespace couchwave
