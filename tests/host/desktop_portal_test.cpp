#include "core/desktop_opener.h"

#include "support/desktop_harness.h"
#include "support/run_task.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <optional>

namespace couchwave {
namespace {

using namespace std::chrono_literals;

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The desktop portal's OpenURI on the private session bus, on a connection of its own. It
// answers each call with the request's path, as the portal does, and then with the Response
// it is told to give, none, or a D-Bus error instead of the path.
class FakeOpenUriPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.OpenURI")

public:
    std::optional<uint> response;
    bool failCall = false;
    QStringList openedUris;

    explicit FakeOpenUriPortal(QDBusConnection bus) : m_bus(std::move(bus))
    {
        m_registered = m_bus.registerObject(kPortalPath, this, QDBusConnection::ExportAllSlots)
            && m_bus.registerService(kPortalService);
    }
    ~FakeOpenUriPortal() override
    {
        m_bus.unregisterService(kPortalService);
        m_bus.unregisterObject(kPortalPath);
    }

    bool isRegistered() const { return m_registered; }

public Q_SLOTS:
    QDBusObjectPath OpenURI(const QString&, const QString& uri, const QVariantMap& options, const QDBusMessage& call)
    {
        openedUris << uri;
        if (failCall) {
            call.setDelayedReply(true);
            m_bus.send(call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("Not for you")));
            return {};
        }
        QString sender = call.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/')
            + options.value(QStringLiteral("handle_token")).toString();
        if (response) {
            QDBusMessage answer
                = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
            answer << *response << QVariantMap();
            // Sent after the call's reply, as the portal answers once the user has chosen.
            QMetaObject::invokeMethod(this, [bus = m_bus, answer] { bus.send(answer); }, Qt::QueuedConnection);
        }
        return QDBusObjectPath(path);
    }

private:
    QDBusConnection m_bus;
    bool m_registered = false;
};

struct PortalCase
{
    const char* name;
    std::optional<uint> response;
    bool failCall;
    bool opened;
};

class PortalAnswers : public ::testing::TestWithParam<PortalCase>
{
protected:
    static void SetUpTestSuite()
    {
        QString error;
        ASSERT_TRUE(test::DesktopHarness::instance().start(test::DesktopHarness::SessionBus, &error))
            << error.toStdString();
    }
};

// The portal's answer decides: 0 opened, 1 (cancelled) and 2 (failed) not, no answer within
// the time counts as opened (the user is still choosing); a portal that answers the call with
// an error is passed over for xdg-open, here one that fails.
TEST_P(PortalAnswers, DecideWhetherItOpened)
{
    const PortalCase& row = GetParam();
    QDBusConnection portalBus = QDBusConnection::connectToBus(
        test::DesktopHarness::instance().sessionBusAddress(), QStringLiteral("couchwave-fake-portal"));
    {
        FakeOpenUriPortal portal(portalBus);
        ASSERT_TRUE(portal.isRegistered());
        portal.response = row.response;
        portal.failCall = row.failCall;
        const DesktopOpener opener(test::DesktopHarness::instance().bus(), QStringLiteral("false"), 500ms);
        const QUrl url(QStringLiteral("https://example.org/a b"));
        EXPECT_EQ(test::runTask(opener.open(url)), row.opened);
        EXPECT_EQ(portal.openedUris, QStringList{url.toString(QUrl::FullyEncoded)});
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("couchwave-fake-portal"));
}

INSTANTIATE_TEST_SUITE_P(Responses, PortalAnswers,
    ::testing::Values(PortalCase{"Success", 0u, false, true}, PortalCase{"Cancelled", 1u, false, false},
        PortalCase{"Failed", 2u, false, false}, PortalCase{"NoResponse", std::nullopt, false, true},
        PortalCase{"CallError", std::nullopt, true, false}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace couchwave

#include "desktop_portal_test.moc"
