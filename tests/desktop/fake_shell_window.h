#pragma once

#include "desktop/shell_window.h"

#include <QStringList>

namespace couchwave::test {

// A window manager that records what the shell asked of it, on displays the test sets.
class FakeShellWindow final : public ShellWindow
{
public:
    QStringList calls;
    bool visible = true;
    bool inFront = true;
    bool hideWorks = true;
    bool knowsPositions = true;
    QPointF place{100, 80};
    QSizeF extent{820, 680};
    QSizeF minimum;
    QList<QRectF> frames{QRectF(0, 0, 1280, 720)};
    QMarginsF margins;

    bool show() override
    {
        calls.append(QStringLiteral("show"));
        visible = inFront = true;
        return true;
    }
    bool hide() override
    {
        calls.append(QStringLiteral("hide"));
        if (!hideWorks)
            return false;
        visible = inFront = false;
        return true;
    }
    bool minimize() override
    {
        calls.append(QStringLiteral("minimize"));
        inFront = false;
        return true;
    }
    bool isInFront() const override { return inFront; }
    bool positionsKnown() const override { return knowsPositions; }
    QPointF position() const override { return place; }
    QSizeF size() const override { return extent; }
    void setMinimumSize(const QSizeF& size) override { minimum = size; }
    void resize(const QSizeF& size) override
    {
        calls.append(QStringLiteral("resize %1x%2").arg(size.width()).arg(size.height()));
        extent = size;
    }
    void setPosition(const QPointF& position) override
    {
        calls.append(QStringLiteral("move %1,%2").arg(position.x()).arg(position.y()));
        place = position;
    }
    void centre() override { calls.append(QStringLiteral("centre")); }
    QMarginsF frameMargins() const override { return margins; }
    QRectF currentVisibleFrame() const override { return frames.isEmpty() ? QRectF() : frames.first(); }
    QList<QRectF> visibleFrames() const override { return frames; }
    QSizeF primaryVisibleSize() const override { return frames.isEmpty() ? QSizeF() : frames.first().size(); }
};

} // namespace couchwave::test
