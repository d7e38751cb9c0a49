#pragma once

#include <QString>

namespace couchwave {

struct DeviceListEntry;
struct MediaTabInputs;

// What the media tab lists and changes: the nearby, paired and this device's state and the
// settings that filter them. The wiring gives the running application's; tests their own.
class MediaTabSource
{
public:
    virtual ~MediaTabSource() = default;
    // Each read again on every refresh.
    virtual MediaTabInputs inputs() const = 0;
    virtual QString thisModel() const = 0;
    virtual QString thisName() const = 0;
    virtual bool scanning() const = 0;
    virtual void scanNow() = 0;
    // Stores the device types hidden (DeviceType bits); the lists follow the stored setting.
    virtual void setHiddenTypes(int bits) = 0;
};

// Where the media tab's rows lead.
class MediaTabRoutes
{
public:
    virtual ~MediaTabRoutes() = default;
    // The row's record and device: an unpaired one is asked to pair (with the
    // confirmation), a paired one gets its panel.
    virtual void openEntry(const DeviceListEntry& entry) = 0;
    virtual void openThisDevice() = 0;
    virtual void openHelp() = 0;
};

} // namespace couchwave
