#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

namespace couchwave {

// The displays as they are at the moment of asking, for the diagnostics page.
class DisplayReport
{
public:
    virtual ~DisplayReport() = default;
    // One map per display (id, name, size, visible position and size, scale factor).
    virtual QList<QVariantMap> displays() const = 0;
    // The window's own size and pixel ratio, shown when no display is listed.
    virtual QString windowText() const = 0;
};

// The screens and the window as the window system gives them.
class ScreenDisplayReport final : public DisplayReport
{
public:
    QList<QVariantMap> displays() const override;
    QString windowText() const override;
};

} // namespace couchwave
