#pragma once

#include "ui/shell/navigator.h"

namespace couchwave {

// The sheet with a title, a message and one button, which answers true when pressed.
// `alert` shows it in the error colours.
inline Route messagePanel(const QString& title, const QString& message, const QString& buttonLabel, bool alert)
{
    return Route::sheet(QStringLiteral("MessagePanel"))
        .with(QStringLiteral("title"), title)
        .with(QStringLiteral("message"), message)
        .with(QStringLiteral("buttonLabel"), buttonLabel)
        .with(QStringLiteral("alert"), alert);
}

} // namespace couchwave
