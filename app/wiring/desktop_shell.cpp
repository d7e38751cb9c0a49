#include "wiring/desktop_shell.h"

#include "core/detached_task.h"
#include "core/logging.h"
#include "core/persistence.h"
#include "core/preferences_store.h"
#include "core/settings_notifier.h"
#include "desktop/app_exit.h"
#include "desktop/shell_window.h"
#include "desktop/tray_shell.h"
#include "desktop/window_shell.h"
#include "i18n/translation_settings.h"
#include "protocol/device_controller.h"
#include "ui/shell/app_shortcuts.h"
#include "ui/shell/navigator.h"
#include "ui/shell/root_window_host.h"
#include "wiring/app_providers.h"

#include <QQuickWindow>
#include <QTimer>

namespace couchwave {

namespace {

// As long as the services wait for a first frame that does not come.
constexpr int kTrayLimitMs = 3000;

} // namespace

DesktopShell::DesktopShell(StateContainer& container, RootWindowHost& windows, TranslationSettings& translations,
    AppExit& exit, TimerSource& timers, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_translations(translations)
    , m_exit(exit)
    , m_window(std::make_unique<QtShellWindow>([&windows]() -> QWindow* { return windows.ensureWindow(); }))
    , m_tray(std::make_unique<TrayShell>())
{
    PreferencesStore& store = *container.read(persistenceProvider).preferences;
    SettingsNotifier& settings = container.read(settingsProvider);
    WindowShell::Options options;
    options.closeToTray = [&settings] { return settings.state().closeToTray; };
    options.trayAvailable = [this] { return m_tray->isAvailable(); };
    options.saveDimensions = [&store](QString text) { return store.setString(kWindowDimensionsKey, std::move(text)); };
    m_shell = std::make_unique<WindowShell>(*m_window, exit, timers, std::move(options));

    connect(m_window.get(), &QtShellWindow::moved, m_shell.get(), &WindowShell::onMoved);
    connect(m_window.get(), &QtShellWindow::resized, m_shell.get(), &WindowShell::onResized);
    connect(m_window.get(), &QtShellWindow::framed, m_shell.get(), &WindowShell::fitOnDisplay);
    connect(m_window.get(), &QtShellWindow::closeRequested, m_shell.get(), [this] {
        runDetached(m_shell->onWindowClose(), lcInit(), QStringLiteral("Closing the window failed:"));
    });

    // Out of the way of the first frame: the tray comes after it, or on the next pass when no
    // window is on its way (a start in the tray), and at the latest when a frame is overdue.
    QTimer::singleShot(0, this, [this, &windows] {
        QQuickWindow* shown = windows.window();
        if (!shown || !shown->isVisible()) {
            initTray();
            return;
        }
        connect(shown, &QQuickWindow::frameSwapped, this, &DesktopShell::initTray, Qt::SingleShotConnection);
        QTimer::singleShot(kTrayLimitMs, this, &DesktopShell::initTray);
    });
    connect(m_tray.get(), &TrayShell::toggleRequested, m_shell.get(), &WindowShell::toggleMainWindow);
    connect(m_tray.get(), &TrayShell::showRequested, m_shell.get(), &WindowShell::showMainWindow);
    connect(m_tray.get(), &TrayShell::quitRequested, this,
        [this] { runDetached(m_exit.exitApp(), lcInit(), QStringLiteral("Quitting failed:")); });
    // The menu's labels follow the language.
    connect(&translations, &TranslationSettings::translationsChanged, this, &DesktopShell::initTray);

    exit.setWindow(m_window.get());
    exit.setRemoveTray([this] { m_tray->removeTray(); });
    connect(&windows, &RootWindowHost::windowMade, this, &DesktopShell::onWindowMade);
    connect(&windows, &RootWindowHost::windowGoing, this, &DesktopShell::onWindowGoing);
    // A second start and a pairing request bring this window forward. On a pass of its own:
    // the window may have to be made first, and the second start waits for the answer.
    container.read(deviceControllerProvider).setShowMainWindow([shell = QPointer<WindowShell>(m_shell.get())] {
        if (!shell)
            return;
        QTimer::singleShot(0, shell, [shell] {
            if (shell)
                shell->showMainWindow();
        });
    });

    m_shell->restoreWindowGeometry(readSavedWindowGeometry(store));
    if (QQuickWindow* made = windows.window())
        onWindowMade(made);
}

DesktopShell::~DesktopShell()
{
    m_container.read(deviceControllerProvider).setShowMainWindow({});
    m_exit.setWindow(nullptr);
    m_exit.setRemoveTray({});
    m_shortcuts.reset();
    m_shell.reset();
}

void DesktopShell::onWindowMade(QQuickWindow* window)
{
    m_window->setWindow(window);
    m_shortcuts = std::make_unique<AppShortcuts>(
        *window, m_container.read(navigatorProvider),
        [this] { runDetached(m_exit.exitApp(), lcInit(), QStringLiteral("Quitting failed:")); });
}

void DesktopShell::onWindowGoing()
{
    m_shortcuts.reset();
    m_window->setWindow(nullptr);
}

void DesktopShell::initTray()
{
    const Translations texts = m_translations.currentTranslations();
    const QStringList labels{texts.tray().show(), texts.tray().quit()};
    // Loading a language announces a change too: the icon is replaced only for new labels.
    if (labels == m_labels && m_tray->icon())
        return;
    m_labels = labels;
    m_tray->initTray({labels.at(0), labels.at(1)});
}

} // namespace couchwave
