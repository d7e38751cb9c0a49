#pragma once

#include "ui/ui_fixture.h"

#include "ui/media/media_tab_model.h"
#include "ui/media/media_tab_rules.h"
#include "ui/media/media_tab_source.h"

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
// The media tab's source over `inputs`, read at each change, on the Linux device "Desk".
// Nothing is scanning; a scan or a filter asked for changes nothing.
class InputsMediaTabSource : public MediaTabSource
{
public:
    explicit InputsMediaTabSource(const MediaTabInputs& inputs) : m_inputs(inputs) {}

    MediaTabInputs inputs() const override { return m_inputs; }
    QString thisModel() const override { return QStringLiteral("Linux"); }
    QString thisName() const override { return QStringLiteral("Desk"); }
    bool scanning() const override { return false; }
    void scanNow() override {}
    void setHiddenTypes(int) override {}

private:
    const MediaTabInputs& m_inputs;
};

// Records the fingerprint of each row opened, "this" for this device and "help".
class RecordedMediaTabRoutes final : public MediaTabRoutes
{
public:
    explicit RecordedMediaTabRoutes(QStringList& opened) : m_opened(opened) {}

    void openEntry(const DeviceListEntry& entry) override { m_opened.append(entry.device.fingerprint); }
    void openThisDevice() override { m_opened.append(QStringLiteral("this")); }
    void openHelp() override { m_opened.append(QStringLiteral("help")); }

private:
    QStringList& m_opened;
};

} // namespace couchwave::test
