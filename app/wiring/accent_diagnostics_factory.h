#pragma once

#include "ui/accent_color_dialog.h"
#include "ui/diagnostics_page.h"

namespace couchwave {

class StateContainer;

// What the settings screen's "Accent color" and "Network log & info" open with, read from
// the running application's container (which must outlive them).
AccentColorParts makeAccentColorParts(StateContainer& container);
DiagnosticsParts makeDiagnosticsParts(StateContainer& container);

// This machine's device information, as named values, and its displays.
QVariantMap linuxDeviceInfo();
QList<QVariantMap> displayInfos();

} // namespace couchwave
