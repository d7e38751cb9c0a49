/*
 * Backs the settings screen. The getters read the current SettingsState, the history and the
 * translations on every call, and one changed signal fed by all three tells QML to re-read them.
 * Simple switches go through store, which runs the write detached and turns a thrown error into a
 * notice. Edits that need input open a text dialog through prompt, check with a QPointer after
 * each wait that the model still exists, then store the value. A new name or port also restarts
 * the server and discovery through the shared ServiceRestarts. Subdialogs get their own models,
 * and their route handles let them close themselves once their choice is stored.
 */
#include "ui/settings/settings_page_model.h"

#include "core/history_notifier.h"
#include "core/platform_channel.h"
#include "core/settings_notifier.h"
#include "desktop/autostart.h"
#include "i18n/translation_settings.h"
#include "protocol/native_media_bridge.h"
#include "protocol/url_launcher.h"
#include "ui/history/history_clear.h"
#include "ui/settings/language_choice.h"
#include "ui/settings/language_dialog_model.h"
#include "ui/settings/maker_links.h"
#include "ui/settings/network_settings_model.h"
#include "ui/settings/settings_follow_ups.h"
#include "ui/settings/settings_rules.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"
#include "ui/shell/onboarding_model.h"

#include <QLoggingCategory>
#include <QUrl>

namespace couchwave {

// Defined here; the language and network dialog models declare it and log under the same category.
Q_LOGGING_CATEGORY(lcSettingsPage, "SettingsPage")

SettingsPageModel::SettingsPageModel(SettingsNotifier& settings, HistoryNotifier& history, TranslationSettings& texts,
    std::optional<QColor> dynamicPrimary, std::shared_ptr<ServiceRestarts> restarts, const PlatformChannel& host, UrlLauncher& urls,
    std::unique_ptr<SettingsSubscreens> subscreens, Navigator& navigator, Notices& notices, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_history(history)
    , m_texts(texts)
    , m_dynamicPrimary(dynamicPrimary)
    , m_restarts(std::move(restarts))
    , m_host(host)
    , m_urls(urls)
    , m_subscreens(std::move(subscreens))
    , m_navigator(navigator)
    , m_notices(notices)
{
    // Every getter depends on these three sources, so a signal from any of them refreshes all the
    // bindings.
    connect(&m_settings, &NotifierBase::stateChanged, this, &SettingsPageModel::changed);
    connect(&m_history, &NotifierBase::stateChanged, this, &SettingsPageModel::changed);
    connect(&m_texts, &TranslationSettings::translationsChanged, this, &SettingsPageModel::changed);
}

SettingsPageModel::~SettingsPageModel() = default;

QStringList SettingsPageModel::mediaFolders() const
{
    return m_settings.state().mediaFolders;
}

// The titles are in the same order as mediaFolders, so the two lists match index by index.
QStringList SettingsPageModel::mediaFolderTitles() const
{
    QStringList titles;
    for (const QString& folder : m_settings.state().mediaFolders)
        titles << folderTitle(folder);
    return titles;
}

QString SettingsPageModel::fileExtensions() const
{
    const QStringList& extensions = m_settings.state().mediaFileExtensions;
    // An empty list shows the translated word for none rather than an empty text.
    return extensions.isEmpty() ? m_texts.currentTranslations().mediaFolders().none() : extensions.join(QStringLiteral(", "));
}

bool SettingsPageModel::saveHistory() const
{
    return m_settings.state().saveHistory;
}

int SettingsPageModel::historyDepth() const
{
    return m_settings.state().historyDepth;
}

bool SettingsPageModel::historyEmpty() const
{
    return m_history.state().isEmpty();
}

QString SettingsPageModel::deviceName() const
{
    return m_settings.state().deviceName;
}

int SettingsPageModel::port() const
{
    return m_settings.state().port;
}

bool SettingsPageModel::hideUnpaired() const
{
    return m_settings.state().hideUnpaired;
}

bool SettingsPageModel::blockUnpaired() const
{
    return m_settings.state().blockUnpaired;
}

QString SettingsPageModel::languageName() const
{
    const std::optional<AppLocale> locale = m_settings.state().locale;
    if (!locale)
        return m_texts.currentTranslations().common().system();
    // A stored language whose translations are not loaded yet shows as an empty name.
    return ownLanguageName(m_texts, *locale);
}

QString SettingsPageModel::themeMode() const
{
    // Gives the enum's name; selectThemeMode accepts the same names back.
    return enumName(m_settings.state().themeMode);
}

QString SettingsPageModel::accentLabel() const
{
    const auto texts = m_texts.currentTranslations();
    switch (accentKind(m_settings.state().primaryColor)) {
    case AccentKind::dynamic:
        return texts.appearance().colorDynamic();
    case AccentKind::standard:
        return texts.appearance().colorDefault();
    case AccentKind::custom:
        // The return after the switch covers custom and any value not listed in the cases.
        break;
    }
    return texts.appearance().colorCustom();
}

QColor SettingsPageModel::accentColor() const
{
    // Resolved from the stored choice together with the platform's dynamic colour, which may be
    // absent.
    return effectiveAccent(m_settings.state().primaryColor,
        m_dynamicPrimary);
}

bool SettingsPageModel::autostart() const
{
    return m_settings.state().autostart;
}

bool SettingsPageModel::closeToTray() const
{
    return m_settings.state().closeToTray;
}

void SettingsPageModel::store(QCoro::Task<void> setting)
{
    // storeAwaited already turns std::exception failures into notices, so runDetached's own
    // handler sees only other failures.
    runDetached(storeAwaited(std::move(setting)),
        lcSettingsPage(), QStringLiteral("Storing a setting failed:"), errorNotice(m_notices));
}

// Returns whether the write succeeded, so a caller that goes on, such as renaming, can stop after
// a failure.
QCoro::Task<bool> SettingsPageModel::storeAwaited(QCoro::Task<void> setting)
{
    // The notices outlive the screen, which may go while the write runs.
    Notices& notices = m_notices;
    try {
        // Exceptions not derived from std::exception are not caught here and go on to the detached
        // runner.
        co_await setting;
        co_return true;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
    }
    co_return false;
}

void SettingsPageModel::addFolder(const QString& pathOrUrl)
{
    // A file URL is turned into a local path; any other text, such as a plain path, is stored as
    // given.
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    store(m_settings.addMediaFolder(path));
}

void SettingsPageModel::removeFolder(const QString& path)
{
    store(m_settings.removeMediaFolder(path));
}

void SettingsPageModel::openFolder(const QString& path)
{
    // The folder opens through the host's platform channel; a failure becomes a notice.
    runDetached(openFileNatively(path, m_host),
        lcSettingsPage(), QStringLiteral("Opening the folder failed:"), errorNotice(m_notices));
}

// Opens the text-input dialog with these options and resolves to its answer, or to none when the
// dialog gives no answer.
QCoro::Task<std::optional<QString>> SettingsPageModel::prompt(QString title, QString initialText, QString hint,
    bool digitsOnly, bool multiline)
{
    auto opened = m_navigator.open<QString>(Route::dialog(QStringLiteral("TextInputDialog"))
                                               .with(QStringLiteral("title"), title)
                                               .with(QStringLiteral("initialText"), initialText)
                                               .with(QStringLiteral("hint"), hint)
                                               .with(QStringLiteral("digitsOnly"), digitsOnly)
                                               .with(QStringLiteral("multiline"), multiline));
    co_return co_await opened.result;
}

void SettingsPageModel::editFileExtensions()
{
    runDetached(runEditFileExtensions(),
        lcSettingsPage(), QStringLiteral("Changing the file extensions failed:"), errorNotice(m_notices));
}

QCoro::Task<void> SettingsPageModel::runEditFileExtensions()
{
    // The screen may be destroyed while the dialog is open, so self is checked after the wait.
    QPointer<SettingsPageModel> self(this);
    const auto texts = m_texts.currentTranslations();
    // The current extensions, joined with ", ", fill the multiline field; the answer is split back
    // into a list by splitFileExtensions.
    auto asking = prompt(texts.mediaFolders().fileExtensions(),
        m_settings.state().mediaFileExtensions.join(QStringLiteral(", ")), texts.mediaFolders().extensionsHint(), false,
        true);
    const std::optional<QString> answer = co_await asking;
    if (!self || !answer)
        co_return;
    auto storing = storeAwaited(m_settings.setMediaFileExtensions(splitFileExtensions(*answer)));
    co_await storing;
}

void SettingsPageModel::setSaveHistory(bool enabled)
{
    store(m_settings.setSaveHistory(enabled));
}

void SettingsPageModel::editHistoryDepth()
{
    runDetached(runEditHistoryDepth(),
        lcSettingsPage(), QStringLiteral("Changing the history size failed:"), errorNotice(m_notices));
}

QCoro::Task<void> SettingsPageModel::runEditHistoryDepth()
{
    QPointer<SettingsPageModel> self(this);
    const auto texts = m_texts.currentTranslations();
    // A digits-only field that starts with the current depth.
    auto asking = prompt(texts.settings().historyDepth(), QString::number(m_settings.state().historyDepth), QString(),
        true, false);
    const std::optional<QString> answer = co_await asking;
    if (!self || !answer)
        co_return;
    // An answer that does not parse leaves the depth unchanged and shows no notice.
    const std::optional<int> depth = parseHistoryDepth(*answer);
    if (!depth)
        co_return;
    auto storing = storeAwaited(m_settings.setHistoryDepth(*depth));
    co_await storing;
}

void SettingsPageModel::clearHistory()
{
    runDetached(runClearHistory(),
        lcSettingsPage(), QStringLiteral("Clearing the history failed:"), errorNotice(m_notices));
}

QCoro::Task<void> SettingsPageModel::runClearHistory()
{
    // The history tab's own confirm-then-clear, for every entry.
    auto clearing = confirmClearHistory(
        m_navigator, m_notices, m_history, m_texts.currentTranslations(), true, std::nullopt, std::nullopt);
    co_await clearing;
}

void SettingsPageModel::editDeviceName()
{
    runDetached(runEditDeviceName(),
        lcSettingsPage(), QStringLiteral("Renaming this device failed:"), errorNotice(m_notices));
}

QCoro::Task<void> SettingsPageModel::runEditDeviceName()
{
    QPointer<SettingsPageModel> self(this);
    const auto texts = m_texts.currentTranslations();
    auto asking = prompt(texts.settings().deviceName(), m_settings.state().deviceName, QString(), false, false);
    const std::optional<QString> answer = co_await asking;
    if (!self || !answer)
        co_return;
    // Whether the server is running is passed to shouldApplyDeviceName together with the new and
    // old names.
    const bool running = m_restarts->serverRunning();
    if (!shouldApplyDeviceName(*answer, m_settings.state().deviceName, running))
        co_return;
    auto storing = storeAwaited(m_settings.setDeviceName(*answer));
    // A name that could not be stored is not advertised either.
    if (!co_await storing || !self)
        co_return;
    // Only the name changes; the server keeps the current port.
    auto applying = applyNameAndPort(*answer, std::nullopt);
    co_await applying;
}

void SettingsPageModel::openNetworkSettings()
{
    runDetached(runNetworkSettings(),
        lcSettingsPage(), QStringLiteral("The network dialog failed:"), errorNotice(m_notices));
}

QCoro::Task<void> SettingsPageModel::runNetworkSettings()
{
    QPointer<SettingsPageModel> self(this);
    // Built from the current settings and translations; once opened, the route owns it.
    auto form = std::make_unique<NetworkSettingsModel>(m_settings, m_notices, m_texts.currentTranslations());
    NetworkSettingsModel* dialog = form.get();
    auto opened = m_navigator.open<int>(
        Route::dialog(QStringLiteral("NetworkSettingsDialog")).withModel(std::move(form)));
    // The handle is set straight after opening, before any wait, so a save can close the dialog.
    dialog->setHandle(opened.handle);
    // The values of OK are applied once stored, even when the dialog was closed meanwhile.
    auto storing = dialog->storedPort();
    // First waits for the dialog to close. storedPort then gives the port of a successful save,
    // even one that finished after the close, or none when nothing was stored.
    co_await opened.result;
    const std::optional<int> port = co_await storing;
    if (!self || !port)
        co_return;
    auto applying = applyNameAndPort(std::nullopt, *port);
    co_await applying;
}

// A missing name or port falls back to the current setting. When the server answers, the name and
// port it actually runs under are written back to the settings. Discovery restarts whether or not
// there was an answer, and any exception on the way becomes a notice.
QCoro::Task<void> SettingsPageModel::applyNameAndPort(std::optional<QString> name, std::optional<int> port)
{
    Notices& notices = m_notices;
    // The screen may go while the restart runs: the restarts are shared with it, and the
    // settings outlive it.
    const std::shared_ptr<ServiceRestarts> restarts = m_restarts;
    SettingsNotifier& settings = m_settings;
    try {
        const SettingsState& now = settings.state();
        auto restarting = restarts->restartServer(name.value_or(now.deviceName), port.value_or(now.port));
        const ServiceRestarts::ServerAnswer started = co_await restarting;
        // With no answer, the stored name and port are left as they are.
        if (started) {
            auto naming = settings.setDeviceName(started->first);
            co_await naming;
            auto porting = settings.setPort(started->second);
            co_await porting;
        }
        auto rediscovering = restarts->restartDiscovery();
        co_await rediscovering;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
    }
}

void SettingsPageModel::setHideUnpaired(bool enabled)
{
    store(m_settings.setHideUnpaired(enabled));
}

void SettingsPageModel::setBlockUnpaired(bool enabled)
{
    store(m_settings.setBlockUnpaired(enabled));
}

void SettingsPageModel::openDiagnostics()
{
    // Without a subscreens provider the action does nothing.
    if (m_subscreens)
        m_subscreens->openDiagnostics();
}

void SettingsPageModel::openLanguage()
{
    // A new model for each opening; its constructor starts loading every translation.
    auto dialog = std::make_unique<LanguageDialogModel>(m_settings, m_texts, m_notices);
    LanguageDialogModel* model = dialog.get();
    auto opened = m_navigator.open<bool>(Route::dialog(QStringLiteral("LanguageDialog")).withModel(std::move(dialog)));
    // Given after opening so that select can close the dialog.
    model->setHandle(opened.handle);
    // The dialog stores the choice itself; its answer is not needed.
    runDetached(std::move(opened.result), lcSettingsPage(), QStringLiteral("The language dialog failed:"));
}

void SettingsPageModel::selectThemeMode(const QString& mode)
{
    // An unknown name is ignored.
    const std::optional<ThemeMode> chosen = enumFromName<ThemeMode>(mode);
    if (!chosen)
        return;
    // The theme follows the setting; on Linux no window appearance needs syncing besides.
    store(m_settings.setThemeMode(*chosen));
}

void SettingsPageModel::openAccentColor()
{
    if (m_subscreens)
        m_subscreens->openAccentColor();
}

void SettingsPageModel::toggleAutostart(bool enabled)
{
    runDetached(runToggleAutostart(enabled),
        lcSettingsPage(), QStringLiteral("Toggling launch at login failed:"), errorNotice(m_notices));
}

// Stores the setting first, then applies it to the system. If applying returns false, the stored
// setting stays changed and the translated failure notice is shown.
QCoro::Task<void> SettingsPageModel::runToggleAutostart(bool enabled)
{
    Notices& notices = m_notices;
    // The settings, the texts and the host outlive the screen, which may go meanwhile.
    SettingsNotifier& settings = m_settings;
    const TranslationSettings& texts = m_texts;
    const PlatformChannel& host = m_host;
    try {
        auto storing = settings.setAutostart(enabled);
        co_await storing;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
        co_return;
    }
    auto applying = applyAutostart(enabled, host);
    const bool applied = co_await applying;
    if (!applied)
        notices.showError(texts.currentTranslations().settings().autostartFailed());
}

void SettingsPageModel::setCloseToTray(bool enabled)
{
    store(m_settings.setCloseToTray(enabled));
}

void SettingsPageModel::showWelcomeAgain()
{
    runDetached(runShowWelcomeAgain(),
        lcSettingsPage(), QStringLiteral("Showing the introduction again failed:"), errorNotice(m_notices));
}

QCoro::Task<void> SettingsPageModel::runShowWelcomeAgain()
{
    // Shared because the finish callback is made before the route exists, and the handle is only
    // assigned after opening.
    auto handle = std::make_shared<RouteHandle>();
    // Finishing closes the page with true while it is still shown; nothing is stored.
    auto finish = [handle]() -> QCoro::Task<void> {
        if (handle->isOpen())
            handle->close(true);
        co_return;
    };
    auto onboarding = std::make_unique<OnboardingModel>(finish, &m_settings, &m_texts);
    OnboardingModel* model = onboarding.get();
    auto opened = m_navigator.open<bool>(
        Route::page(QStringLiteral("OnboardingPage")).withModel(std::move(onboarding)).styled(RouteStyle::fade));
    *handle = opened.handle;
    // Name loading runs detached next to the page; its failure becomes a notice.
    runDetached(model->loadLanguageNames(),
        lcSettingsPage(), QStringLiteral("Loading the language names failed:"), errorNotice(m_notices));
    // Completes when the page closes, whether through finish or otherwise.
    co_await opened.result;
}

void SettingsPageModel::sendFeedback()
{
    // The address constants are Latin-1 C strings, converted to a URL before launching; a launch
    // failure becomes a notice.
    runDetached(m_urls.launch(QUrl(QString::fromLatin1(kMakerFeedback))),
        lcSettingsPage(), QStringLiteral("Opening the feedback page failed:"), errorNotice(m_notices));
}

void SettingsPageModel::openHomepage()
{
    runDetached(m_urls.launch(QUrl(QString::fromLatin1(kMakerProductPage))),
        lcSettingsPage(), QStringLiteral("Opening the homepage failed:"), errorNotice(m_notices));
}

} // namespace couchwave
