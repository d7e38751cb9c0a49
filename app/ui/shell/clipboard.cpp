/*
 * Puts a screen's copied text on the system clipboard through QGuiApplication.
 */
#include "ui/shell/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace couchwave {

void SystemClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace couchwave
