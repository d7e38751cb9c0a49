#include "core/state_container.h"

#include "core/core_providers.h"
#include "core/settings_notifier.h"

#include <string>

namespace couchwave {

void providerWithoutFactory()
{
}

StateContainer::StateContainer(std::vector<ProviderOverride> overrides)
{
    for (ProviderOverride& given : overrides) {
        if (find(given.m_provider))
            throw ProviderError("a provider was overridden twice");
        m_byProvider.emplace(given.m_provider, given.m_value.get());
        m_entries.push_back(Entry{given.m_provider, std::move(given.m_value)});
    }
}

StateContainer::~StateContainer()
{
    while (!m_entries.empty()) {
        m_byProvider.erase(m_entries.back().provider);
        m_entries.pop_back();
    }
}

QCoro::Task<void> StateContainer::initialize()
{
    read(settingsProvider);
    read(securityContextProvider);
    co_return;
}

void* StateContainer::find(const void* provider) const
{
    const auto it = m_byProvider.find(provider);
    return it == m_byProvider.end() ? nullptr : it->second;
}

void StateContainer::beginCreating(const void* provider, const char* name)
{
    if (!m_creating.insert(provider).second)
        throw ProviderError(std::string(name) + " depends on itself");
}

void StateContainer::endCreating(const void* provider)
{
    m_creating.erase(provider);
}

void StateContainer::adopt(const void* provider, Owned value)
{
    void* raw = value.get();
    m_entries.push_back(Entry{provider, std::move(value)});
    m_byProvider.emplace(provider, raw);
}

} // namespace couchwave
