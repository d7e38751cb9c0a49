#pragma once

#include "ui/settings/accent_color_dialog.h"
#include "ui/settings/diagnostics_page.h"

namespace couchwave {

struct ScreenSources;

// What the settings screen's "Accent color" and "Network log & info" open with.
AccentColorParts makeAccentColorParts(const ScreenSources& sources);
DiagnosticsParts makeDiagnosticsParts(const ScreenSources& sources);

// This machine's device information, as named values, and its displays.
QVariantMap linuxDeviceInfo();
QList<QVariantMap> displayInfos();

} // namespace couchwave
