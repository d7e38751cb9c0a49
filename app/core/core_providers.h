#pragma once

#include "core/device_records.h"
#include "core/dynamic_colors.h"
#include "core/enums.h"
#include "core/notifier.h"
#include "core/state_container.h"

#include <QColor>
#include <QStringList>

#include <optional>

namespace couchwave {

// The command-line arguments the process was started with (without the program),
// unchanged. Empty unless start-up overrides it.
std::unique_ptr<QStringList> createLaunchArguments(StateContainer& container);
inline constexpr Provider<QStringList> launchArgumentsProvider{"launchArgumentsProvider", &createLaunchArguments};

// None: this desktop offers no accent colour that can be read without asking the user's
// session for it, so the theme uses the settings' colour or its own default.
std::optional<DynamicColors> readDynamicColors();

// Start-up overrides it with readDynamicColors(); without that, reading fails with
// "not initialized".
std::unique_ptr<std::optional<DynamicColors>> createDynamicColors(StateContainer& container);
inline constexpr Provider<std::optional<DynamicColors>> dynamicColorsProvider{"dynamicColorsProvider",
    &createDynamicColors};

// The application's version text.
std::unique_ptr<QString> createAppVersion(StateContainer& container);
inline constexpr Provider<QString> appVersionProvider{"appVersionProvider", &createAppVersion};

// This device's TLS identity, as start-up stored it; never replaced while running.
class SecurityContextNotifier : public Notifier<StoredSecurityContext>
{
public:
    using Notifier<StoredSecurityContext>::Notifier;
};

std::unique_ptr<SecurityContextNotifier> createSecurityContextNotifier(StateContainer& container);
inline constexpr Provider<SecurityContextNotifier> securityContextProvider{"securityContextProvider",
    &createSecurityContextNotifier};

// Selects a tab of the home page.
struct SelectHomeTab
{
    HomeTab tab;

    HomeTab apply(HomeTab) const { return tab; }
};

// The tab the home page shows; starts at media.
class HomeTabNotifier : public Notifier<HomeTab>
{
public:
    HomeTabNotifier()
        : Notifier<HomeTab>(HomeTab::media)
    {
    }

    void dispatch(const SelectHomeTab& action) { setState(action.apply(state())); }
};

std::unique_ptr<HomeTabNotifier> createHomeTabNotifier(StateContainer& container);
inline constexpr Provider<HomeTabNotifier> homeTabProvider{"homeTabProvider", &createHomeTabNotifier};

} // namespace couchwave
