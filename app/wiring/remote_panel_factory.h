#pragma once

namespace couchwave {

struct Device;
struct FavoriteDevice;
struct ScreenSources;

// Opens the remote-control panel in a bottom sheet: for a paired device through the command
// client, or for this device (`isThisDevice`) through the media back end.
void openRemotePanel(const ScreenSources& sources, const FavoriteDevice& favorite, const Device& device,
    bool isThisDevice);

} // namespace couchwave
