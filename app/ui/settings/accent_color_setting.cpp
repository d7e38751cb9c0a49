/*
 * Adapts the stored settings to the accent colour interface: reads, writes and change notices all
 * go straight to the one SettingsNotifier.
 */
#include "ui/settings/accent_color_setting.h"

#include "core/settings_notifier.h"

namespace couchwave {

std::optional<QColor> StoredAccentColor::primaryColor() const
{
    return m_settings.state().primaryColor;
}

QCoro::Task<void> StoredAccentColor::setPrimaryColor(std::optional<QColor> color)
{
    return m_settings.setPrimaryColor(color);
}

NotifierBase& StoredAccentColor::changes()
{
    return m_settings;
}

} // namespace couchwave
