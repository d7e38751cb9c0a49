#pragma once

#include <QColor>

#include <QCoroTask>

#include <optional>

namespace couchwave {

class NotifierBase;
class SettingsNotifier;

// The accent colour setting as the accent colour dialog reads and writes it.
class AccentColorSetting
{
public:
    virtual ~AccentColorSetting() = default;
    // None: the system's dynamic colours.
    virtual std::optional<QColor> primaryColor() const = 0;
    // Throws when the store refuses the write.
    virtual QCoro::Task<void> setPrimaryColor(std::optional<QColor> color) = 0;
    // Tells of every change of the setting, whoever made it.
    virtual NotifierBase& changes() = 0;
};

// The accent colour of the stored settings, which must outlive it.
class StoredAccentColor final : public AccentColorSetting
{
public:
    explicit StoredAccentColor(SettingsNotifier& settings) : m_settings(settings) {}

    std::optional<QColor> primaryColor() const override;
    QCoro::Task<void> setPrimaryColor(std::optional<QColor> color) override;
    NotifierBase& changes() override;

private:
    SettingsNotifier& m_settings;
};

} // namespace couchwave
