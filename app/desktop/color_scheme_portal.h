#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QString>

#include <QCoroTask>

namespace couchwave {

// The desktop's light or dark preference, as the desktop portal's "color-scheme" setting
// tells it (org.freedesktop.appearance): 1 prefers dark, anything else (no preference,
// light, no portal at all) counts as light. Follows later changes of the setting.
class ColorSchemePortal : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kService = "org.freedesktop.portal.Desktop";
    static constexpr auto kPath = "/org/freedesktop/portal/desktop";
    static constexpr auto kInterface = "org.freedesktop.portal.Settings";
    static constexpr auto kNamespace = "org.freedesktop.appearance";
    static constexpr auto kKey = "color-scheme";
    static constexpr uint kPrefersDark = 1;

    explicit ColorSchemePortal(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    // Reads the setting once and listens for its changes. Never throws.
    QCoro::Task<void> start();

    bool prefersDark() const { return m_dark; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    // SettingChanged (namespace, key, value).
    void onSettingChanged(const QDBusMessage& message);

private:
    void apply(bool dark);

    QDBusConnection m_bus;
    bool m_dark = false;
    bool m_listening = false;
};

} // namespace couchwave
