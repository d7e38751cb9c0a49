#pragma once

#include "ui/ui_fixture.h"

#include "ui/media/media_tab_model.h"
#include "ui/media/media_tab_rules.h"

#include "support/device_core.h"

#include <gtest/gtest.h>

namespace couchwave::test {

// The desk and the phone, each with its real server on loopback, and the window at a size
// where the pairing screens show whole. A test ends without a QML warning or an open route.
class PairingScreensTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Waits until the navigator's top route is the one with this objectName.
    bool topRouteIs(const char* objectName, const std::function<bool(QObject*)>& also = {});

    QmlWarningGuard guard;
    UiObjects ui;
    LoadedRoot root;
    DeviceCore desk{QStringLiteral("alpha"), QStringLiteral("Desk")};
    DeviceCore phone{QStringLiteral("beta"), QStringLiteral("Phone")};
};

// A nearby device as the media tab lists it.
Device nearbyDevice(const char* fingerprint, DeviceType type, const char* alias);
// The paired record of `device`.
FavoriteDevice pairedRecord(const Device& device);
// The media tab's parts over `inputs`, read at each change, on the Linux device "Desk".
MediaTabModel::Parts mediaTabParts(const MediaTabInputs& inputs);

} // namespace couchwave::test
