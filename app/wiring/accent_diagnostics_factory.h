#pragma once

#include <QVariantMap>

namespace couchwave {

struct ScreenSources;

// What the settings screen's "Accent color" and "Network log & info" open.
void openAccentColor(const ScreenSources& sources);
void openDiagnostics(const ScreenSources& sources);

// This machine's device information, as named values.
QVariantMap linuxDeviceInfo();

} // namespace couchwave
