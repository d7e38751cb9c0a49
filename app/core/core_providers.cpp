/*
 * Holds the default factories for the core providers. Most return a fixed or empty value; dynamic
 * colours throw until start-up overrides them; the security context is loaded from the stored
 * preferences.
 */
#include "core/core_providers.h"

#include "core/persistence.h"
#include "core/tls_identity.h"

namespace couchwave {

std::unique_ptr<QStringList> createLaunchArguments(StateContainer&)
{
    return std::make_unique<QStringList>();
}

std::optional<DynamicColors> readDynamicColors()
{
    return std::nullopt;
}

std::unique_ptr<std::optional<DynamicColors>> createDynamicColors(StateContainer&)
{
    // A read before the override fails with ProviderError instead of yielding none.
    throw ProviderError("not initialized");
}

std::unique_ptr<QString> createAppVersion(StateContainer&)
{
    // COUCHWAVE_VERSION must expand to a string literal, as QStringLiteral requires.
    return std::make_unique<QString>(QStringLiteral(COUCHWAVE_VERSION));
}

std::unique_ptr<SecurityContextNotifier> createSecurityContextNotifier(StateContainer& container)
{
    // Reading the persistence provider here means creating this notifier also creates persistence;
    // the initial state is whatever loadSecurityContext reads from its preferences.
    return std::make_unique<SecurityContextNotifier>(
        loadSecurityContext(*container.read(persistenceProvider).preferences));
}

std::unique_ptr<HomeTabNotifier> createHomeTabNotifier(StateContainer&)
{
    return std::make_unique<HomeTabNotifier>();
}

} // namespace couchwave
