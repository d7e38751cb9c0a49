/*
 * Opens a URL through the desktop portal's OpenURI call over D-Bus and, only when no portal
 * answers, by running xdg-open. open() rejects invalid URLs, copies the opener, and awaits the
 * portal attempt. Any portal result is final; only none falls through to xdg-open. The portal
 * attempt subscribes to the Response signal on the request path, makes the call, then waits up to
 * the settle time for the response through the OneShot held by a PortalRequest. The xdg-open
 * attempt starts the process with every stream on the null device and waits the same settle time
 * for it to end.
 */
#include "core/desktop_opener.h"

#include "core/one_shot.h"
#include "core/portal_request.h"

#include <QCoroDBusPendingCall>
#include <QCoroProcess>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QLoggingCategory>
#include <QProcess>
#include <QVariantMap>

#include <atomic>
#include <memory>
#include <optional>

namespace couchwave {

namespace {

Q_LOGGING_CATEGORY(lcDesktopOpener, "DesktopOpener")

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kOpenUriInterface = QStringLiteral("org.freedesktop.portal.OpenURI");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The Response code for success; any other code counts as a failure.
constexpr uint kPortalSuccess = 0;

// The request's object path is known before the call (the token is ours), so the answer
// cannot slip past before we listen for it.
QString requestPath(const QDBusConnection& bus, const QString& token)
{
    // Example: a unique name ":1.42" becomes "1_42", giving the path .../request/1_42/ followed by
    // the token.
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    return kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
}

QString nextToken()
{
    // The counter is atomic and process-wide, so each request in the process gets a distinct
    // handle token.
    static std::atomic<quint64> counter{0};
    return QStringLiteral("couchwave") + QString::number(++counter);
}

} // namespace

DesktopOpener::DesktopOpener(QDBusConnection bus, QString xdgOpen, std::chrono::milliseconds settleTime)
    : m_bus(std::move(bus)), m_xdgOpen(std::move(xdgOpen)), m_settleTime(settleTime)
{
}

QCoro::Task<bool> DesktopOpener::open(QUrl url) const
{
    if (!url.isValid())
        co_return false;
    // The opener may be gone when a wait ends (the program is ending): copy what is needed.
    const DesktopOpener self = *this;
    // Both attempts run on the copy, so nothing after a suspension touches *this.
    auto asking = self.openThroughPortal(url);
    const std::optional<bool> byPortal = co_await asking;
    // A portal success or failure is final; xdg-open is tried only when the portal gave none.
    if (byPortal)
        co_return *byPortal;
    auto launching = self.openThroughXdgOpen(std::move(url));
    co_return co_await launching;
}

QCoro::Task<std::optional<bool>> DesktopOpener::openThroughPortal(QUrl url) const
{
    if (!m_bus.isConnected())
        co_return std::nullopt;
    const QString token = nextToken();
    const QString path = requestPath(m_bus, token);
    // Every path below disconnects from this object before the coroutine returns and destroys it.
    auto request = std::make_unique<PortalRequest>();
    QDBusConnection bus = m_bus;
    // The slot is named by its SLOT string, so the signature must match PortalRequest's onResponse
    // exactly.
    bus.connect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), request.get(),
        SLOT(onResponse(uint, QVariantMap)));

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kOpenUriInterface,
        QStringLiteral("OpenURI"));
    // OpenURI's arguments are an empty parent window handle, the encoded URL, and options carrying
    // the handle token.
    call << QString() << url.toString(QUrl::FullyEncoded)
         << QVariantMap{{QStringLiteral("handle_token"), token}};
    // The settle time also serves as the D-Bus call's timeout, in milliseconds.
    QDBusPendingCall calling = bus.asyncCall(call, int(m_settleTime.count()));
    const QDBusMessage reply = co_await calling;
    // An error reply or a timeout means no portal answered. The subscription is dropped and none
    // is returned, so open() falls back to xdg-open.
    if (reply.type() != QDBusMessage::ReplyMessage) {
        bus.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), request.get(),
            SLOT(onResponse(uint, QVariantMap)));
        co_return std::nullopt;
    }
    // An older portal ignores the token and answers on a path of its own.
    const QString answeredPath = reply.arguments().isEmpty()
        ? path : qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    // The subscription moves to the path the portal returned; an empty returned path keeps the
    // computed one.
    if (!answeredPath.isEmpty() && answeredPath != path) {
        bus.disconnect(kPortalService, path, kRequestInterface, QStringLiteral("Response"), request.get(),
            SLOT(onResponse(uint, QVariantMap)));
        bus.connect(kPortalService, answeredPath, kRequestInterface, QStringLiteral("Response"), request.get(),
            SLOT(onResponse(uint, QVariantMap)));
    }
    // Waiting is limited to the settle time; none means the limit passed before any Response
    // arrived.
    OneShot<uint> response = request->response;
    auto waiting = response.wait(m_settleTime);
    const std::optional<uint> code = co_await waiting;
    // Unsubscribes from whichever path was connected last.
    bus.disconnect(kPortalService, answeredPath.isEmpty() ? path : answeredPath, kRequestInterface,
        QStringLiteral("Response"), request.get(), SLOT(onResponse(uint, QVariantMap)));
    if (!code)
        co_return true; // the portal is still asking the user: nothing has failed
    if (*code != kPortalSuccess)
        qCWarning(lcDesktopOpener).noquote() << QStringLiteral("The desktop portal could not open it (response ")
                + QString::number(*code) + QLatin1Char(')');
    co_return *code == kPortalSuccess;
}

QCoro::Task<bool> DesktopOpener::openThroughXdgOpen(QUrl url) const
{
    // These are copied into the coroutine frame before its first suspension.
    const QString program = m_xdgOpen;
    const std::chrono::milliseconds settleTime = m_settleTime;
    // Created without a parent. It is freed by deleteLater on every path, or by its own finished
    // signal when it is left running.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments({url.toString(QUrl::FullyEncoded)});
    process->setStandardInputFile(QProcess::nullDevice());
    // Nobody would drain the pipes of an application that keeps running.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());

    // Resumes once the process has either started or failed to start.
    const bool started = co_await qCoro(process).start(QIODevice::ReadOnly);
    if (!started) {
        process->deleteLater();
        qCWarning(lcDesktopOpener).noquote() << program + QStringLiteral(" could not be started");
        co_return false;
    }
    const bool ended = co_await qCoro(process).waitForFinished(settleTime);
    // Still running after the settle time counts as opened.
    if (!ended && process->state() != QProcess::NotRunning) {
        // Owned by itself from now on: the application xdg-open waits for may outlive us,
        // and a QProcess that is destroyed kills its process.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        co_return true;
    }
    // Here the process has ended; only a normal exit with code 0 counts as success.
    process->deleteLater();
    if (process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0)
        co_return true;
    qCWarning(lcDesktopOpener).noquote() << program + QStringLiteral(" failed with exit code ")
            + QString::number(process->exitCode());
    co_return false;
}

} // namespace couchwave
