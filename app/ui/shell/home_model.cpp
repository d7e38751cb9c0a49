#include "ui/shell/home_model.h"

#include "i18n/translation_settings.h"
#include "ui/media/media_tab_model.h"
#include "ui/settings/about_model.h"
#include "ui/shell/app_services.h"
#include "ui/shell/message_panel.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

#include <QTimer>

#include <exception>
#include <utility>

// The root view's logger, defined with it (outside the namespace).
Q_DECLARE_LOGGING_CATEGORY(lcRootView)

namespace couchwave {

HomeModel::HomeModel(AppServices* services, Navigator& navigator, Notices& notices, const TranslationSettings& texts,
    QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_navigator(navigator)
    , m_notices(notices)
    , m_texts(texts)
{
    if (m_services) {
        connect(m_services, &AppServices::serverStateChanged, this, &HomeModel::serverWarningChanged);
        connect(this, &HomeModel::tabSelected, m_services, &AppServices::onTabSelected);
    }
}

HomeModel::~HomeModel() = default;

void HomeModel::setAboutFactory(AboutFactory make)
{
    m_makeAbout = std::move(make);
    m_about = m_makeAbout ? m_makeAbout() : nullptr;
    Q_EMIT aboutModelChanged();
}

QObject* HomeModel::aboutModel() const
{
    return m_about.get();
}

void HomeModel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    Q_EMIT compactChanged();
    // Settings and about have no place in the compact layout: fall back to media after
    // this frame, as the narrowed window is being laid out.
    if (m_compact && m_tab > HomeTabIndex::devices) {
        QTimer::singleShot(0, this, [this] {
            if (m_compact && m_tab > HomeTabIndex::devices)
                selectTab(0);
        });
    }
}

void HomeModel::setHistorySelectionMode(bool mode)
{
    if (mode == m_historySelectionMode)
        return;
    m_historySelectionMode = mode;
    Q_EMIT actionChanged();
}

QString HomeModel::action() const
{
    switch (m_tab) {
    case HomeTabIndex::media: return QStringLiteral("quickOptions");
    case HomeTabIndex::history: return m_historySelectionMode ? QString() : QStringLiteral("clear");
    case HomeTabIndex::devices: return QStringLiteral("add");
    case HomeTabIndex::settings:
    case HomeTabIndex::about: return {};
    }
    return {};
}

bool HomeModel::actionEnabled() const
{
    const QString current = action();
    return !current.isEmpty() && m_actionHandlers.count(current) > 0;
}

void HomeModel::setActionHandler(const QString& action, std::function<void()> handler)
{
    if (handler)
        m_actionHandlers[action] = std::move(handler);
    else
        m_actionHandlers.erase(action);
    Q_EMIT actionChanged();
}

void HomeModel::setTabModel(HomeTabIndex tab, QObject* model)
{
    Q_ASSERT(tab != HomeTabIndex::media && tab != HomeTabIndex::about);
    m_tabModels[int(tab)] = model;
    Q_EMIT tabModelsChanged();
}

void HomeModel::setTabFactory(HomeTabIndex tab, TabFactory make)
{
    Q_ASSERT(tab != HomeTabIndex::media && tab != HomeTabIndex::about);
    m_tabFactories[int(tab)] = std::move(make);
}

void HomeModel::prepareTab(int index)
{
    if (index < 0 || index >= kTabCount)
        return;
    // Taken out first: a factory runs once, and may itself be what set it.
    const TabFactory make = std::exchange(m_tabFactories[index], {});
    if (make)
        make();
}

void HomeModel::setMediaTab(MediaTabModel* model)
{
    m_mediaTab = model;
    Q_EMIT tabModelsChanged();
}

void HomeModel::triggerAction()
{
    // A copy: the handler may replace itself.
    if (actionEnabled())
        std::function<void()>(m_actionHandlers.at(action()))();
}

bool HomeModel::serverWarning() const
{
    // Never before the services ran, so the first start of the server does not flash it.
    return m_servicesStarted && m_services && !m_services->serverRunning();
}

void HomeModel::selectTab(int index)
{
    if (index < 0 || index >= kTabCount)
        return;
    const auto tab = HomeTabIndex(index);
    Q_EMIT tabSelected(index);
    if (tab == m_tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
    Q_EMIT actionChanged();
}

void HomeModel::onDestinationSelected(int index, bool drawer)
{
    if (index >= kWarningDestination) {
        confirmRestartServices();
        return;
    }
    if (!drawer || HomeTabIndex(index) <= HomeTabIndex::devices) {
        selectTab(index);
        return;
    }
    // In the drawer, settings and about open as pages of their own.
    if (HomeTabIndex(index) == HomeTabIndex::about && m_makeAbout) {
        m_navigator.open<bool>(Route::page(QStringLiteral("AboutPage"))
                                   .withModel(m_makeAbout())
                                   .with(QStringLiteral("standalone"), true));
        return;
    }
    // The settings page shows the tab's own model: the screen holds no state of its own.
    prepareTab(int(HomeTabIndex::settings));
    m_navigator.open<bool>(Route::page(QStringLiteral("StandalonePage"))
                               .with(QStringLiteral("tab"), index)
                               .with(QStringLiteral("settingsModel"), QVariant::fromValue(settingsTab())));
}

void HomeModel::confirmRestartServices()
{
    runDetached(confirmRestart(),
        lcRootView(), QStringLiteral("Restarting the server failed:"), errorNotice(m_notices));
}

QCoro::Task<void> HomeModel::confirmRestart()
{
    QPointer<HomeModel> self(this);
    const auto texts = m_texts.currentTranslations();
    auto panel = m_navigator.open<bool>(
        messagePanel(texts.server().failure(), texts.server().failureHint(), texts.server().restart(), true));
    const std::optional<bool> answer = co_await panel.result;
    if (!self || answer != true)
        co_return;
    AppServices* services = m_services;
    if (!services)
        co_return;
    // These outlive the model, which may go while the restart runs.
    Notices& notices = m_notices;
    const TranslationSettings& translations = m_texts;
    try {
        auto restarting = services->restartServer();
        co_await restarting;
        notices.show(translations.currentTranslations().server().restarted());
        auto scanning = services->quickScan();
        co_await scanning;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
    }
}

void HomeModel::afterFirstFrame()
{
    if (m_firstFrameDone)
        return;
    m_firstFrameDone = true;
    // On a pass of its own: the caller may be in the middle of the window's start.
    QTimer::singleShot(0, this, [this] {
        runDetached(runAfterFirstFrame(), lcRootView(), QStringLiteral("Starting the services failed:"));
    });
}

QCoro::Task<void> HomeModel::runAfterFirstFrame()
{
    QPointer<HomeModel> self(this);
    Q_EMIT tabSelected(int(HomeTabIndex::media));
    if (AppServices* services = m_services) {
        auto starting = services->startAppServices(QPointer<QObject>(this));
        co_await starting;
    }
    if (!self)
        co_return;
    m_servicesStarted = true;
    Q_EMIT serverWarningChanged();
}

} // namespace couchwave
