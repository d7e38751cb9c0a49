#pragma once

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QQuickWindow;

namespace couchwave {

class AppPairingDecision;
class AppServices;
class ColorSchemePortal;
class DeviceController;
class HomeModel;
class HomeScreens;
class RootView;
class RootWindowHost;
class ServerEventNotices;
class StateContainer;
class ThemeBinding;
class WelcomeGateModel;

// True when the arguments ask for a start with the window hidden ("/startup", as a login
// entry passes it, or "-startup"); only exact elements count.
bool startsHidden(const QStringList& arguments);

// The running view tree of the application: it makes the home page's model with the
// services it starts, and the host of the root view, whose window is made only while it is
// wanted. One per process; it must go before the container does.
class RootScope : public QObject
{
    Q_OBJECT
public:
    // `devices` answers pairing requests through this scope's decision while it runs.
    // `services` may be null (nothing is started after the first frame); `screens` may be
    // null (every tab shows its placeholder).
    RootScope(StateContainer& container, DeviceController& devices, std::unique_ptr<AppServices> services,
        std::unique_ptr<HomeScreens> screens = {}, QObject* parent = nullptr);
    ~RootScope() override;

    // Makes the window's host, lets `beforeShow` set up what shows the window (its shell,
    // its place), and unless `hidden` makes the window and shows it; a hidden start makes
    // none. The home page starts the services either way. False, with the reason logged,
    // when the view cannot be loaded.
    bool start(bool hidden, const std::function<void(RootWindowHost&)>& beforeShow = {});

    RootWindowHost* windows() const { return m_windows.get(); }
    HomeModel* home() const { return m_home.get(); }
    AppServices* services() const { return m_services.get(); }

private:
    StateContainer& m_container;
    DeviceController& m_devices;
    std::unique_ptr<AppServices> m_services;
    std::unique_ptr<ColorSchemePortal> m_colorScheme;
    std::unique_ptr<ThemeBinding> m_themeBinding;
    std::unique_ptr<ServerEventNotices> m_serverEvents;
    std::unique_ptr<HomeModel> m_home;
    std::unique_ptr<AppPairingDecision> m_pairing;
    std::unique_ptr<HomeScreens> m_screens;
    std::unique_ptr<WelcomeGateModel> m_welcome;
    std::unique_ptr<RootWindowHost> m_windows;
};

} // namespace couchwave
