#include "ui/settings/settings_page_model.h"

#include "core/history_notifier.h"
#include "core/settings_notifier.h"
#include "i18n/translation_settings.h"
#include "ui/history/history_clear.h"
#include "ui/settings/language_choice.h"
#include "ui/settings/language_dialog_model.h"
#include "ui/settings/maker_links.h"
#include "ui/settings/network_settings_model.h"
#include "ui/settings/settings_rules.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"
#include "ui/shell/onboarding_model.h"

#include <QLoggingCategory>
#include <QUrl>

namespace couchwave {

Q_LOGGING_CATEGORY(lcSettingsPage, "SettingsPage")

namespace {

const SettingsState& stateOf(const SettingsPageModel::Parts& parts)
{
    static const SettingsState defaults;
    return parts.settings ? parts.settings->state() : defaults;
}

Translations textsOf(const SettingsPageModel::Parts& parts)
{
    return parts.texts ? parts.texts->currentTranslations() : Translations(AppLocale::en, englishTable());
}

} // namespace

SettingsPageModel::SettingsPageModel(Parts parts, Navigator& navigator, Notices& notices, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
    , m_navigator(navigator)
    , m_notices(notices)
{
    if (m_parts.settings)
        connect(m_parts.settings, &NotifierBase::stateChanged, this, &SettingsPageModel::changed);
    if (m_parts.history)
        connect(m_parts.history, &NotifierBase::stateChanged, this, &SettingsPageModel::changed);
    if (m_parts.texts)
        connect(m_parts.texts, &TranslationSettings::translationsChanged, this, &SettingsPageModel::changed);
}

SettingsPageModel::~SettingsPageModel() = default;

QStringList SettingsPageModel::mediaFolders() const
{
    return stateOf(m_parts).mediaFolders;
}

QStringList SettingsPageModel::mediaFolderTitles() const
{
    QStringList titles;
    for (const QString& folder : stateOf(m_parts).mediaFolders)
        titles << folderTitle(folder);
    return titles;
}

QString SettingsPageModel::fileExtensions() const
{
    const QStringList& extensions = stateOf(m_parts).mediaFileExtensions;
    return extensions.isEmpty() ? textsOf(m_parts).mediaFolders().none() : extensions.join(QStringLiteral(", "));
}

bool SettingsPageModel::saveHistory() const
{
    return stateOf(m_parts).saveHistory;
}

int SettingsPageModel::historyDepth() const
{
    return stateOf(m_parts).historyDepth;
}

bool SettingsPageModel::historyEmpty() const
{
    return !m_parts.history || m_parts.history->state().isEmpty();
}

QString SettingsPageModel::deviceName() const
{
    return stateOf(m_parts).deviceName;
}

int SettingsPageModel::port() const
{
    return stateOf(m_parts).port;
}

bool SettingsPageModel::hideUnpaired() const
{
    return stateOf(m_parts).hideUnpaired;
}

bool SettingsPageModel::blockUnpaired() const
{
    return stateOf(m_parts).blockUnpaired;
}

QString SettingsPageModel::languageName() const
{
    const std::optional<AppLocale> locale = stateOf(m_parts).locale;
    if (!locale)
        return textsOf(m_parts).common().system();
    return m_parts.texts ? ownLanguageName(*m_parts.texts, *locale) : QString();
}

QString SettingsPageModel::themeMode() const
{
    return enumName(stateOf(m_parts).themeMode);
}

QString SettingsPageModel::accentLabel() const
{
    const auto texts = textsOf(m_parts);
    switch (accentKind(stateOf(m_parts).primaryColor)) {
    case AccentKind::dynamic:
        return texts.appearance().colorDynamic();
    case AccentKind::standard:
        return texts.appearance().colorDefault();
    case AccentKind::custom:
        break;
    }
    return texts.appearance().colorCustom();
}

QColor SettingsPageModel::accentColor() const
{
    return effectiveAccent(stateOf(m_parts).primaryColor,
        m_parts.dynamicPrimary ? m_parts.dynamicPrimary() : std::optional<QColor>());
}

bool SettingsPageModel::autostart() const
{
    return stateOf(m_parts).autostart;
}

bool SettingsPageModel::closeToTray() const
{
    return stateOf(m_parts).closeToTray;
}

void SettingsPageModel::store(QCoro::Task<void> setting)
{
    storeAwaited(std::move(setting));
}

QCoro::Task<bool> SettingsPageModel::storeAwaited(QCoro::Task<void> setting)
{
    // The notices outlive the screen, which may go while the write runs.
    Notices& notices = m_notices;
    try {
        co_await setting;
        co_return true;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
    }
    co_return false;
}

void SettingsPageModel::addFolder(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    if (m_parts.settings)
        store(m_parts.settings->addMediaFolder(path));
}

void SettingsPageModel::removeFolder(const QString& path)
{
    if (m_parts.settings)
        store(m_parts.settings->removeMediaFolder(path));
}

void SettingsPageModel::openFolder(const QString& path)
{
    if (m_parts.openFolder)
        m_parts.openFolder(path);
}

QCoro::Task<std::optional<QString>> SettingsPageModel::prompt(QString title, QString initialText, QString hint,
    bool digitsOnly, bool multiline)
{
    auto opened = m_navigator.open<QString>(Route::dialog(QStringLiteral("TextInputDialog"))
                                               .with(QStringLiteral("title"), title)
                                               .with(QStringLiteral("initialText"), initialText)
                                               .with(QStringLiteral("hint"), hint)
                                               .with(QStringLiteral("digitsOnly"), digitsOnly)
                                               .with(QStringLiteral("multiline"), multiline));
    co_return co_await std::move(opened.result);
}

void SettingsPageModel::editFileExtensions()
{
    runEditFileExtensions();
}

QCoro::Task<void> SettingsPageModel::runEditFileExtensions()
{
    QPointer<SettingsPageModel> self(this);
    const auto texts = textsOf(m_parts);
    auto asking = prompt(texts.mediaFolders().fileExtensions(),
        stateOf(m_parts).mediaFileExtensions.join(QStringLiteral(", ")), texts.mediaFolders().extensionsHint(), false,
        true);
    const std::optional<QString> answer = co_await asking;
    if (!self || !answer || !m_parts.settings)
        co_return;
    auto storing = storeAwaited(m_parts.settings->setMediaFileExtensions(splitFileExtensions(*answer)));
    co_await storing;
}

void SettingsPageModel::setSaveHistory(bool enabled)
{
    if (m_parts.settings)
        store(m_parts.settings->setSaveHistory(enabled));
}

void SettingsPageModel::editHistoryDepth()
{
    runEditHistoryDepth();
}

QCoro::Task<void> SettingsPageModel::runEditHistoryDepth()
{
    QPointer<SettingsPageModel> self(this);
    const auto texts = textsOf(m_parts);
    auto asking = prompt(texts.settings().historyDepth(), QString::number(stateOf(m_parts).historyDepth), QString(),
        true, false);
    const std::optional<QString> answer = co_await asking;
    if (!self || !answer || !m_parts.settings)
        co_return;
    const std::optional<int> depth = parseHistoryDepth(*answer);
    if (!depth)
        co_return;
    auto storing = storeAwaited(m_parts.settings->setHistoryDepth(*depth));
    co_await storing;
}

void SettingsPageModel::clearHistory()
{
    runClearHistory();
}

QCoro::Task<void> SettingsPageModel::runClearHistory()
{
    if (!m_parts.history)
        co_return;
    // The history tab's own confirm-then-clear, for every entry.
    auto clearing = confirmClearHistory(
        m_navigator, m_notices, *m_parts.history, textsOf(m_parts), true, std::nullopt, std::nullopt);
    co_await clearing;
}

void SettingsPageModel::editDeviceName()
{
    runEditDeviceName();
}

QCoro::Task<void> SettingsPageModel::runEditDeviceName()
{
    QPointer<SettingsPageModel> self(this);
    const auto texts = textsOf(m_parts);
    auto asking = prompt(texts.settings().deviceName(), stateOf(m_parts).deviceName, QString(), false, false);
    const std::optional<QString> answer = co_await asking;
    if (!self || !answer || !m_parts.settings)
        co_return;
    const bool running = m_parts.serverRunning && m_parts.serverRunning();
    if (!shouldApplyDeviceName(*answer, stateOf(m_parts).deviceName, running))
        co_return;
    auto storing = storeAwaited(m_parts.settings->setDeviceName(*answer));
    // A name that could not be stored is not advertised either.
    if (!co_await storing || !self)
        co_return;
    auto applying = applyNameAndPort(*answer, std::nullopt);
    co_await applying;
}

void SettingsPageModel::openNetworkSettings()
{
    runNetworkSettings();
}

QCoro::Task<void> SettingsPageModel::runNetworkSettings()
{
    if (!m_parts.settings)
        co_return;
    QPointer<SettingsPageModel> self(this);
    auto form = std::make_unique<NetworkSettingsModel>(*m_parts.settings, m_notices, textsOf(m_parts));
    NetworkSettingsModel* dialog = form.get();
    auto opened = m_navigator.open<int>(
        Route::dialog(QStringLiteral("NetworkSettingsDialog")).withModel(std::move(form)));
    dialog->setHandle(opened.handle);
    const std::optional<int> port = co_await std::move(opened.result);
    if (!self || !port)
        co_return;
    auto applying = applyNameAndPort(std::nullopt, *port);
    co_await applying;
}

QCoro::Task<void> SettingsPageModel::applyNameAndPort(std::optional<QString> name, std::optional<int> port)
{
    QPointer<SettingsPageModel> self(this);
    Notices& notices = m_notices;
    // The hooks are copied: the screen may go while the restart runs.
    const Parts parts = m_parts;
    try {
        if (parts.restartServer) {
            const SettingsState& now = stateOf(parts);
            auto restarting = parts.restartServer(name.value_or(now.deviceName), port.value_or(now.port));
            const Parts::ServerAnswer started = co_await restarting;
            if (started && parts.settings) {
                auto naming = parts.settings->setDeviceName(started->first);
                co_await naming;
                auto porting = parts.settings->setPort(started->second);
                co_await porting;
            }
        }
        if (parts.restartDiscovery) {
            auto rediscovering = parts.restartDiscovery();
            co_await rediscovering;
        }
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
    }
}

void SettingsPageModel::setHideUnpaired(bool enabled)
{
    if (m_parts.settings)
        store(m_parts.settings->setHideUnpaired(enabled));
}

void SettingsPageModel::setBlockUnpaired(bool enabled)
{
    if (m_parts.settings)
        store(m_parts.settings->setBlockUnpaired(enabled));
}

void SettingsPageModel::openDiagnostics()
{
    if (m_parts.openDiagnostics)
        m_parts.openDiagnostics();
}

void SettingsPageModel::openLanguage()
{
    if (!m_parts.settings || !m_parts.texts)
        return;
    auto dialog = std::make_unique<LanguageDialogModel>(*m_parts.settings, *m_parts.texts, m_notices);
    LanguageDialogModel* model = dialog.get();
    auto opened = m_navigator.open<bool>(Route::dialog(QStringLiteral("LanguageDialog")).withModel(std::move(dialog)));
    model->setHandle(opened.handle);
    // The dialog stores the choice itself; its answer is not needed.
    [](QCoro::Task<std::optional<bool>> result) -> QCoro::Task<void> { co_await std::move(result); }(
        std::move(opened.result));
}

void SettingsPageModel::selectThemeMode(const QString& mode)
{
    const std::optional<ThemeMode> chosen = enumFromName<ThemeMode>(mode);
    if (!m_parts.settings || !chosen)
        return;
    // The theme follows the setting; on Linux no window appearance needs syncing besides.
    store(m_parts.settings->setThemeMode(*chosen));
}

void SettingsPageModel::openAccentColor()
{
    if (m_parts.openAccentColor)
        m_parts.openAccentColor();
}

void SettingsPageModel::toggleAutostart(bool enabled)
{
    runToggleAutostart(enabled);
}

QCoro::Task<void> SettingsPageModel::runToggleAutostart(bool enabled)
{
    if (!m_parts.settings)
        co_return;
    QPointer<SettingsPageModel> self(this);
    Notices& notices = m_notices;
    const Parts parts = m_parts;
    try {
        auto storing = parts.settings->setAutostart(enabled);
        co_await storing;
    } catch (const std::exception& e) {
        notices.showError(QString::fromUtf8(e.what()));
        co_return;
    }
    if (!parts.applyAutostart)
        co_return;
    auto applying = parts.applyAutostart(enabled);
    const bool applied = co_await applying;
    if (!applied)
        notices.showError(textsOf(parts).settings().autostartFailed());
}

void SettingsPageModel::setCloseToTray(bool enabled)
{
    if (m_parts.settings)
        store(m_parts.settings->setCloseToTray(enabled));
}

void SettingsPageModel::showWelcomeAgain()
{
    runShowWelcomeAgain();
}

QCoro::Task<void> SettingsPageModel::runShowWelcomeAgain()
{
    auto handle = std::make_shared<RouteHandle>();
    // Finishing closes the page with true while it is still shown; nothing is stored.
    auto finish = [handle]() -> QCoro::Task<void> {
        if (handle->isOpen())
            handle->close(true);
        co_return;
    };
    auto onboarding = std::make_unique<OnboardingModel>(finish, m_parts.settings, m_parts.texts);
    OnboardingModel* model = onboarding.get();
    auto opened = m_navigator.open<bool>(
        Route::page(QStringLiteral("OnboardingPage")).withModel(std::move(onboarding)).styled(RouteStyle::fade));
    *handle = opened.handle;
    model->loadLanguageNames();
    co_await std::move(opened.result);
}

void SettingsPageModel::sendFeedback()
{
    if (m_parts.openUrl)
        m_parts.openUrl(QString::fromLatin1(kMakerFeedback));
}

void SettingsPageModel::openHomepage()
{
    if (m_parts.openUrl)
        m_parts.openUrl(QString::fromLatin1(kMakerProductPage));
}

} // namespace couchwave
