#pragma once

#include <QObject>

namespace couchwave {

class ColorSchemePortal;
class SettingsNotifier;
class ThemeController;
class TranslationSettings;

// Keeps the window's theme in step with what it depends on: the theme mode and accent
// colour of the settings, the desktop's light or dark preference and the current language.
class ThemeBinding : public QObject
{
    Q_OBJECT
public:
    // All must outlive the binding; `portal` may be null (the desktop counts as light).
    ThemeBinding(ThemeController& theme, SettingsNotifier& settings, TranslationSettings& translations,
        ColorSchemePortal* portal, QObject* parent = nullptr);

private:
    void applySettings();

    ThemeController& m_theme;
    SettingsNotifier& m_settings;
};

} // namespace couchwave
