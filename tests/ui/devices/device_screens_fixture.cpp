/*
 * Implements the pairing-screen fixture and two builders of device records. SetUp loads the root
 * window, TearDown requires no QML warning and no open route, and topRouteIs waits for a top route
 * with the given objectName that also passes the optional check.
 */
#include "ui/devices/device_screens_fixture.h"

namespace couchwave::test {

void PairingScreensTest::SetUp()
{
    root = loadRoot(ui, 800, 760);
    ASSERT_TRUE(root.window);
}

void PairingScreensTest::TearDown()
{
    EXPECT_TRUE(guard.warnings().isEmpty()) << guard.warnings().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(waitFor([&] { return ui.navigator.openRoutes() == 0; }));
}

bool PairingScreensTest::topRouteIs(const char* objectName, const std::function<bool(QObject*)>& also)
{
    return waitFor([&] {
        QObject* top = ui.navigator.topRoute();
        return top && top->objectName() == QLatin1String(objectName) && (!also || also(top));
    });
}

Device nearbyDevice(const char* fingerprint, DeviceType type, const char* alias)
{
    Device d;
    d.fingerprint = QString::fromLatin1(fingerprint);
    d.alias = QString::fromLatin1(alias);
    // Every nearby device gets the same address; only its fingerprint, alias and type differ.
    d.ip = QStringLiteral("10.0.0.7");
    d.deviceType = type;
    return d;
}

FavoriteDevice pairedRecord(const Device& device)
{
    FavoriteDevice record;
    record.fingerprint = device.fingerprint;
    record.alias = device.alias;
    // The pair id is fixed; only its presence matters to the record.
    record.pairId = QStringLiteral("p");
    return record;
}

} // namespace couchwave::test
