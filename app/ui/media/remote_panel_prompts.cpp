/*
 * Serves the remote-control panel's screen requests through the app navigator. The URL prompt
 * opens a single-line text dialog titled with the translated Open URL label, and file browsing
 * hands off to openFileBrowser. The clipboard text comes from the system clipboard. Close acts on
 * whatever route setRoute last copied in, which is a default-constructed handle until then.
 */
#include "ui/media/remote_panel_prompts.h"

#include "i18n/translation_settings.h"
#include "ui/shell/navigator.h"

#include <QClipboard>
#include <QGuiApplication>

namespace couchwave {

namespace {

// Parameters are taken by value so the coroutine frame owns its own copies across the suspension;
// the navigator must outlive the awaited dialog.
QCoro::Task<std::optional<QString>> askForUrl(Navigator& navigator, QString title, std::optional<QString> initialText)
{
    // One line on the desktop, where Enter submits.
    auto opened = navigator.open<QString>(Route::dialog(QStringLiteral("TextInputDialog"))
            .with(QStringLiteral("title"), title)
            .with(QStringLiteral("initialText"), initialText.value_or(QString()))
            .with(QStringLiteral("hint"), QStringLiteral("https://"))
            .with(QStringLiteral("digitsOnly"), false)
            .with(QStringLiteral("multiline"), false));
    co_return co_await opened.result;
}

} // namespace

NavigatorPanelPrompts::NavigatorPanelPrompts(
    Navigator& navigator, SettingsNotifier& settings, const TranslationSettings& texts)
    : m_navigator(navigator)
    , m_settings(settings)
    , m_texts(texts)
    , m_route(std::make_unique<RouteHandle>())
{
}

NavigatorPanelPrompts::~NavigatorPanelPrompts() = default;

void NavigatorPanelPrompts::setRoute(const RouteHandle& route)
{
    *m_route = route;
}

QString NavigatorPanelPrompts::clipboardText() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // When the application has no clipboard, this returns an empty string instead of dereferencing
    // null.
    return clipboard ? clipboard->text() : QString();
}

QCoro::Task<std::optional<QString>> NavigatorPanelPrompts::askUrl(std::optional<QString> initialText)
{
    return askForUrl(m_navigator, m_texts.currentTranslations().actions().openUrl(), std::move(initialText));
}

QCoro::Task<std::optional<MediaFileDto>> NavigatorPanelPrompts::browseFiles(FileBrowserInput input)
{
    return openFileBrowser(m_navigator, m_settings, m_texts, std::move(input));
}

void NavigatorPanelPrompts::close()
{
    m_route->close();
}

} // namespace couchwave
