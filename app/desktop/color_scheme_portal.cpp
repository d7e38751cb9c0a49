/*
 * Tracks the desktop's dark preference over D-Bus. start() subscribes to the portal's
 * SettingChanged signal, then reads the current value with ReadOne, falling back to Read. The
 * reply and later signals both pass through isDark() into apply(), which emits changed() only when
 * the flag flips.
 */
#include "desktop/color_scheme_portal.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QLoggingCategory>
#include <QPointer>

#include <QCoroDBus>

Q_LOGGING_CATEGORY(lcColorScheme, "WindowWatcher")

namespace couchwave {
namespace {

// The portal wraps the value in one variant (ReadOne) or two (the older Read).
QVariant unwrap(QVariant value)
{
    while (value.typeId() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

// Dark only when the unwrapped value converts to the unsigned number 1; missing, non-numeric or
// other values give false.
bool isDark(const QVariant& value)
{
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint scheme = plain.toUInt(&ok);
    return ok && scheme == ColorSchemePortal::kPrefersDark;
}

} // namespace

ColorSchemePortal::ColorSchemePortal(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
}

QCoro::Task<void> ColorSchemePortal::start()
{
    if (!m_bus.isConnected())
        co_return;
    // Keeps a second start() from subscribing twice; a failed connect leaves this false, so the
    // next start() tries again.
    if (!m_listening) {
        m_listening = m_bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kInterface), QStringLiteral("SettingChanged"), this,
            SLOT(onSettingChanged(QDBusMessage)));
    }
    QPointer<ColorSchemePortal> self(this);
    // ReadOne is the portal's current method; portals before version 2 only have Read.
    for (const auto method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
            QString::fromLatin1(kInterface), QString::fromLatin1(method));
        call << QString::fromLatin1(kNamespace) << QString::fromLatin1(kKey);
        QDBusPendingCall pending = m_bus.asyncCall(call);
        const QDBusMessage reply = co_await pending;
        // The object may be destroyed while the call is pending; the guarded pointer ends the
        // coroutine before it touches it.
        if (!self)
            co_return;
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            apply(isDark(reply.arguments().constFirst()));
            co_return;
        }
        qCDebug(lcColorScheme).noquote() << "Reading the colour scheme with" << method << "failed:" << reply.errorMessage();
    }
}

void ColorSchemePortal::onSettingChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // The subscription matches every SettingChanged signal, so other settings arrive here and are
    // skipped by namespace and key.
    if (args.size() == 3 && args[0].toString() == QLatin1String(kNamespace) && args[1].toString() == QLatin1String(kKey))
        apply(isDark(args[2]));
}

void ColorSchemePortal::apply(bool dark)
{
    // Since m_dark starts false, a first reading of light emits nothing.
    if (dark == m_dark)
        return;
    m_dark = dark;
    Q_EMIT changed();
}

} // namespace couchwave
