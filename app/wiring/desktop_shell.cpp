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
#include "wiring/app_providers.h"

#include <QQuickWindow>

namespace couchwave {

DesktopShell::DesktopShell(StateContainer& container, QQuickWindow& window, TranslationSettings& translations,
    AppExit& exit, TimerSource& timers, QObject* parent)
    : QObject(parent)
    , m_container(container)
    , m_translations(translations)
    , m_exit(exit)
    , m_window(std::make_unique<QtShellWindow>(window))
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

    initTray();
    connect(m_tray.get(), &TrayShell::toggleRequested, m_shell.get(), &WindowShell::toggleMainWindow);
    connect(m_tray.get(), &TrayShell::showRequested, m_shell.get(), &WindowShell::showMainWindow);
    connect(m_tray.get(), &TrayShell::quitRequested, this,
        [this] { runDetached(m_exit.exitApp(), lcInit(), QStringLiteral("Quitting failed:")); });
    // The menu's labels follow the language.
    connect(&translations, &TranslationSettings::translationsChanged, this, &DesktopShell::initTray);

    exit.setWindow(m_window.get());
    exit.setRemoveTray([this] { m_tray->removeTray(); });
    m_shortcuts = std::make_unique<AppShortcuts>(
        window, container.read(navigatorProvider),
        [this] { runDetached(m_exit.exitApp(), lcInit(), QStringLiteral("Quitting failed:")); });
    // A second start and an approved pairing bring this window forward.
    container.read(deviceControllerProvider).setShowMainWindow([shell = QPointer<WindowShell>(m_shell.get())] {
        if (shell)
            shell->showMainWindow();
    });

    m_shell->restoreWindowGeometry(readSavedWindowGeometry(store));
}

DesktopShell::~DesktopShell()
{
    m_container.read(deviceControllerProvider).setShowMainWindow({});
    m_exit.setWindow(nullptr);
    m_exit.setRemoveTray({});
    m_shortcuts.reset();
    m_shell.reset();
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
