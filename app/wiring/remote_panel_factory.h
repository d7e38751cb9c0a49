#pragma once

namespace couchwave {

class StateContainer;
struct Device;
struct FavoriteDevice;

// Opens the remote-control panel in a bottom sheet: for a paired device through the command
// client, or for this device (`isThisDevice`) through the media back end. `container` must
// outlive the panel.
void openRemotePanel(StateContainer& container, const FavoriteDevice& favorite, const Device& device, bool isThisDevice);

} // namespace couchwave
