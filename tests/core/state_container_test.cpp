#include "core/state_container.h"

#include "core/core_providers.h"
#include "core/device_info.h"
#include "core/persistence.h"
#include "core/settings_notifier.h"

#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

namespace couchwave {
namespace {

std::string failureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const ProviderError& e) {
        return e.what();
    }
    return "no failure";
}

TEST(StateContainer, PlaceholdersFailWithoutStartUpValues)
{
    StateContainer container;
    EXPECT_EQ(failureOf([&] { container.read(persistenceProvider); }), "persistenceProvider not initialized");
    EXPECT_EQ(failureOf([&] { container.read(deviceRawInfoProvider); }), "deviceRawInfoProvider not initialized");
    EXPECT_EQ(failureOf([&] { container.read(dynamicColorsProvider); }), "not initialized");
    EXPECT_EQ(failureOf([&] { container.read(interfaceLanguageProvider); }), "interfaceLanguageProvider not initialized");
    // Providers built on a placeholder fail the same way, and may be tried again.
    EXPECT_EQ(failureOf([&] { container.read(settingsProvider); }), "persistenceProvider not initialized");
    EXPECT_EQ(failureOf([&] { container.read(settingsProvider); }), "persistenceProvider not initialized");
    EXPECT_EQ(failureOf([&] { container.read(deviceInfoProvider); }), "deviceRawInfoProvider not initialized");
    EXPECT_TRUE(container.read(launchArgumentsProvider).isEmpty());
    EXPECT_FALSE(container.isCreated(settingsProvider));
}

TEST(StateContainer, OverridesStandInForPlaceholders)
{
    std::vector<ProviderOverride> overrides;
    overrides.emplace_back(overrideWithValue(deviceRawInfoProvider, readDeviceRawInfo()));
    overrides.emplace_back(overrideWithValue(launchArgumentsProvider, QStringList{QStringLiteral("-v")}));
    overrides.emplace_back(overrideWithValue(dynamicColorsProvider, readDynamicColors()));
    StateContainer container(std::move(overrides));

    EXPECT_EQ(container.read(deviceRawInfoProvider), (DeviceInfo{DeviceType::linux, QStringLiteral("Linux")}));
    EXPECT_EQ(container.read(deviceInfoProvider), (DeviceInfo{DeviceType::linux, QStringLiteral("Linux")}));
    EXPECT_EQ(container.read(launchArgumentsProvider), QStringList{QStringLiteral("-v")});
    EXPECT_EQ(container.read(dynamicColorsProvider), std::nullopt);
    // A value is made once and kept.
    EXPECT_EQ(&container.read(deviceInfoProvider), &container.read(deviceInfoProvider));
}

// A provider is declared with its factory, or it does not build.
static_assert(!std::is_constructible_v<Provider<QString>, const char*>);

TEST(HomeTabNotifier, StartsAtMediaAndSelectsTabs)
{
    StateContainer container;
    HomeTabNotifier& tabs = container.read(homeTabProvider);
    EXPECT_EQ(tabs.state(), HomeTab::media);
    QSignalSpy changed(&tabs, &NotifierBase::stateChanged);
    tabs.dispatch(SelectHomeTab{HomeTab::devices});
    EXPECT_EQ(tabs.state(), HomeTab::devices);
    tabs.dispatch(SelectHomeTab{HomeTab::devices});
    EXPECT_EQ(changed.count(), 1);
}

// A state whose equality ignores a note, to show that an equal state is still stored.
struct Labelled
{
    int value = 0;
    QString note;
    bool operator==(const Labelled& other) const { return value == other.value; }
};

class LabelledNotifier : public Notifier<Labelled>
{
public:
    LabelledNotifier()
        : Notifier<Labelled>({})
    {
    }
    using Notifier<Labelled>::setState;
};

TEST(Notifier, StoresEveryValueAndTellsOnlyOfUnequalOnes)
{
    LabelledNotifier notifier;
    QSignalSpy changed(&notifier, &NotifierBase::stateChanged);
    notifier.setState({0, QStringLiteral("same value")});
    EXPECT_EQ(notifier.state().note, QStringLiteral("same value"));
    EXPECT_EQ(changed.count(), 0);
    notifier.setState({1, QStringLiteral("new value")});
    EXPECT_EQ(changed.count(), 1);
    notifier.setState({1, QStringLiteral("again")});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(notifier.state().note, QStringLiteral("again"));
}

// Providers of the test that record when their values are made and destroyed.
std::vector<std::string> g_events;

struct Tracked
{
    explicit Tracked(std::string name)
        : name(std::move(name))
    {
        g_events.push_back("make " + this->name);
    }
    ~Tracked() { g_events.push_back("destroy " + name); }
    std::string name;
};

std::unique_ptr<Tracked> makeBase(StateContainer&)
{
    return std::make_unique<Tracked>("base");
}
inline constexpr Provider<Tracked> baseProvider{"baseProvider", &makeBase};

std::unique_ptr<Tracked> makeGiven(StateContainer&)
{
    return std::make_unique<Tracked>("given by factory");
}
inline constexpr Provider<Tracked> givenProvider{"givenProvider", &makeGiven};

std::unique_ptr<Tracked> makeDerived(StateContainer& container)
{
    container.read(baseProvider);
    return std::make_unique<Tracked>("derived");
}
inline constexpr Provider<Tracked> derivedProvider{"derivedProvider", &makeDerived};

std::unique_ptr<Tracked> makeSelfish(StateContainer& container);
inline constexpr Provider<Tracked> selfishProvider{"selfishProvider", &makeSelfish};
std::unique_ptr<Tracked> makeSelfish(StateContainer& container)
{
    container.read(selfishProvider);
    return std::make_unique<Tracked>("selfish");
}

TEST(StateContainer, TearsDownInReverseOrderOfMaking)
{
    g_events.clear();
    {
        std::vector<ProviderOverride> overrides;
        overrides.emplace_back(givenProvider, std::make_unique<Tracked>("given"));
        StateContainer container(std::move(overrides));
        container.read(derivedProvider);
        container.read(givenProvider);
        container.read(baseProvider);
    }
    EXPECT_EQ(g_events, (std::vector<std::string>{"make given", "make base", "make derived", "destroy derived",
                            "destroy base", "destroy given"}));
}

TEST(StateContainer, AProviderThatNeedsItselfFails)
{
    StateContainer container;
    EXPECT_EQ(failureOf([&] { container.read(selfishProvider); }), "selfishProvider depends on itself");
}

} // namespace
} // namespace couchwave
