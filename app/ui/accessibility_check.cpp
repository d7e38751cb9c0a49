/*
 * Asks the host through the platform channel whether the app is trusted for Accessibility. When
 * the answer is plainly no, shows a MessagePanel sheet whose button asks the host to open the
 * system settings. A file-level flag keeps a second call from stacking another sheet while one is
 * up.
 */
#include "ui/accessibility_check.h"

#include "core/platform_channel.h"
#include "i18n/translation_settings.h"
#include "ui/navigator.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcAccessibility, "MacosAccessibilityPermissionHelper")

namespace couchwave {
namespace {

bool sheetShowing = false;

QString failureText(const ChannelResult& result)
{
    if (result.isNotImplemented())
        return QStringLiteral("not implemented");
    return result.errorCode() + QStringLiteral(": ") + result.errorMessage();
}

} // namespace

QCoro::Task<void> ensureAccessibilityPermission(const PlatformChannel& channel)
{
    auto asking = channel.invoke(QStringLiteral("isAccessibilityTrusted"));
    const ChannelResult trusted = co_await asking;
    if (trusted.isTrue())
        co_return;
    // Only a definite false leads on to the sheet; an error or a missing implementation is logged,
    // and the user sees nothing.
    if (!trusted.isValue()) {
        qCWarning(lcAccessibility).noquote() << "Failed to check Accessibility permission" << failureText(trusted);
        co_return;
    }
    qCInfo(lcAccessibility) << "Accessibility permission denied";
    // Without a mounted navigator there is nothing to show a sheet on, and the flag drops any call
    // made while a sheet is open.
    if (!Navigator::instance().isMounted() || sheetShowing)
        co_return;
    sheetShowing = true;
    const auto texts = currentTranslations().accessibility();
    QVariantMap panel;
    panel.insert(QStringLiteral("title"), texts.title());
    panel.insert(QStringLiteral("message"), texts.grantHint());
    panel.insert(QStringLiteral("buttonLabel"), texts.openSettings());
    panel.insert(QStringLiteral("alert"), true);
    auto showing = Navigator::instance().showSheet(QStringLiteral("MessagePanel"), panel);
    const RouteResult answer = co_await showing;
    // Only a true result from the button opens the settings; dismissing the sheet gives none or
    // false.
    if (answer && answer->toBool()) {
        auto opening = channel.invoke(QStringLiteral("openAccessibilitySettings"));
        const ChannelResult opened = co_await opening;
        if (opened.isError() || opened.isNotImplemented())
            qCWarning(lcAccessibility).noquote() << "Failed to check Accessibility permission" << failureText(opened);
    }
    sheetShowing = false;
}

QCoro::Task<void> ensureAccessibilityPermission()
{
    return ensureAccessibilityPermission(PlatformChannel::shared());
}

} // namespace couchwave
