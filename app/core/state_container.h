#pragma once

#include <QCoroTask>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace couchwave {

class StateContainer;

// A provider that cannot give its value: a placeholder that start-up did not override
// ("persistenceProvider not initialized"), or a provider that needs itself.
class ProviderError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A named slot of the state container. The factory makes the value on first read and may
// read other providers through the container; the container owns the value until it is
// destroyed. Declare a provider next to the type it holds, as a constant:
//
//   std::unique_ptr<SettingsNotifier> createSettingsNotifier(StateContainer& container);
//   inline constexpr Provider<SettingsNotifier> settingsProvider{"settingsProvider", &createSettingsNotifier};
//
// The constant's address identifies the provider, so nothing needs registering. Every
// provider has its factory from its declaration: one whose factory reads layers above the
// value's own is declared in the wiring layer (wiring/app_providers.h), where its factory is.
// Not constexpr: reaching it while a provider is made at compile time stops the build.
void providerWithoutFactory();

template<typename T>
class Provider
{
public:
    using Factory = std::unique_ptr<T> (*)(StateContainer&);

    // Made at compile time only, so a provider without a factory does not build.
    consteval Provider(const char* name, Factory factory)
        : m_name(name)
        , m_factory(factory)
    {
        // Under the null-pointer sanitizers the compiler may not take a function's address
        // for non-null, so the test is made only where it can be decided; a null factory
        // still is decided, and refused, in every build.
        if (__builtin_constant_p(factory == nullptr) && factory == nullptr)
            providerWithoutFactory();
    }

    Provider(const Provider&) = delete;
    Provider& operator=(const Provider&) = delete;

    const char* name() const { return m_name; }
    std::unique_ptr<T> create(StateContainer& container) const { return m_factory(container); }

private:
    const char* m_name;
    Factory m_factory;
};

// A value given to the container at creation in place of a provider's factory.
class ProviderOverride
{
public:
    template<typename T>
    ProviderOverride(const Provider<T>& provider, std::unique_ptr<T> value)
        : m_provider(&provider)
        , m_value(value.release(), [](void* p) { delete static_cast<T*>(p); })
    {
    }

    // Lent, not owned: the value's owner (the host program, start-up) outlives the container.
    template<typename T>
    ProviderOverride(const Provider<T>& provider, T& lent)
        : m_provider(&provider)
        , m_value(&lent, [](void*) {})
    {
    }

private:
    friend class StateContainer;
    const void* m_provider;
    std::unique_ptr<void, void (*)(void*)> m_value;
};

template<typename T>
ProviderOverride overrideWithValue(const Provider<T>& provider, T value)
{
    return ProviderOverride(provider, std::make_unique<T>(std::move(value)));
}

// The container reads `value` for the provider but leaves it to its owner.
template<typename T>
ProviderOverride overrideWithLent(const Provider<T>& provider, T& value)
{
    return ProviderOverride(provider, value);
}

// Holds every provider's value for the life of the process. Values are made on first
// read (overrides at creation, in the order given) and destroyed in the reverse order of
// their making, so a value is always gone before anything it was made from. Used only
// from the event loop.
class StateContainer
{
public:
    explicit StateContainer(std::vector<ProviderOverride> overrides = {});
    ~StateContainer();

    StateContainer(const StateContainer&) = delete;
    StateContainer& operator=(const StateContainer&) = delete;

    // The provider's value, made now if it was not yet. Throws what the factory throws;
    // a failed making leaves nothing behind and is tried again on the next read.
    template<typename T>
    T& read(const Provider<T>& provider)
    {
        if (void* existing = find(&provider))
            return *static_cast<T*>(existing);
        beginCreating(&provider, provider.name());
        std::unique_ptr<T> value;
        try {
            value = provider.create(*this);
        } catch (...) {
            endCreating(&provider);
            throw;
        }
        endCreating(&provider);
        T* raw = value.get();
        adopt(&provider, Owned(value.release(), [](void* p) { delete static_cast<T*>(p); }));
        return *raw;
    }

    template<typename T>
    bool isCreated(const Provider<T>& provider) const
    {
        return m_byProvider.count(&provider) != 0;
    }

    // Makes the core's state (settings, identity) before the first screen, so a failure
    // ends start-up instead of surfacing later.
    QCoro::Task<void> initialize();

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    struct Entry
    {
        const void* provider;
        Owned value;
    };

    void* find(const void* provider) const;
    void beginCreating(const void* provider, const char* name);
    void endCreating(const void* provider);
    void adopt(const void* provider, Owned value);

    std::vector<Entry> m_entries;
    std::unordered_map<const void*, void*> m_byProvider;
    std::unordered_set<const void*> m_creating;
};

} // namespace couchwave
