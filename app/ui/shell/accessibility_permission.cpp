/*
 * Checks through the platform channel whether the host may post keys, and when it may not, shows
 * an explanatory sheet whose confirm button asks the host to open its accessibility settings. The
 * file-wide flag g_sheetShowing is shared by every call, so overlapping checks skip the sheet
 * while one is up. Channel errors and exceptions are logged under lcAccessibilityPermission.
 * handleAccessibilityError runs the check only for the not-permitted error code.
 */
#include "ui/shell/accessibility_permission.h"

#include "i18n/translation_settings.h"
#include "ui/shell/screen_prompts.h"

namespace couchwave {

Q_LOGGING_CATEGORY(lcAccessibilityPermission, "MacosAccessibilityPermissionHelper")

namespace {

const QString kNotPermittedCode = QStringLiteral("accessibilityNotPermitted");

// One sheet for the whole process.
bool g_sheetShowing = false;

QString failureText(const ChannelResult& answer)
{
    // Not-implemented is logged as fixed text; any other failure is logged as "code: message".
    if (answer.isNotImplemented())
        return QStringLiteral("not implemented");
    return answer.errorCode() + QStringLiteral(": ") + answer.errorMessage();
}

void warnFailed(const QString& error)
{
    qCWarning(lcAccessibilityPermission).noquote() << QStringLiteral("Failed to check Accessibility permission:")
                                                   << error;
}

} // namespace

QCoro::Task<void> ensureAccessibilityPermission(ScreenPrompts screens, const PlatformChannel& channel)
{
    auto asked = channel.invoke(QStringLiteral("isAccessibilityTrusted"));
    const ChannelResult trusted = co_await asked;
    // Error and not-implemented answers end the check without a sheet; only a value goes on.
    if (!trusted.isValue()) {
        warnFailed(failureText(trusted));
        co_return;
    }
    if (trusted.isTrue())
        co_return;
    qCInfo(lcAccessibilityPermission).noquote() << QStringLiteral("Accessibility permission denied");
    if (!screens.screensShown() || g_sheetShowing)
        co_return;

    // Set before the first co_await, so a second call made while this sheet waits sees the flag
    // and returns.
    g_sheetShowing = true;
    std::optional<QString> failure;
    try {
        const Translations texts = screens.texts().currentTranslations();
        auto sheet = screens.askInSheet(texts.accessibility().title(), texts.accessibility().grantHint(),
            texts.accessibility().openSettings(), true);
        const std::optional<bool> answer = co_await sheet;
        // A dismissed sheet (none) and a refusal (false) both skip opening the settings.
        if (answer == true) {
            auto opening = channel.invoke(QStringLiteral("openAccessibilitySettings"));
            const ChannelResult opened = co_await opening;
            if (!opened.isValue())
                failure = failureText(opened);
        }
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // Cleared after the catch, so a throwing translation or sheet call does not block later
    // sheets.
    g_sheetShowing = false;
    if (failure)
        warnFailed(*failure);
}

QCoro::Task<bool> handleAccessibilityError(NativeMediaException error, ScreenPrompts screens,
    const PlatformChannel& channel)
{
    if (error.code() != kNotPermittedCode)
        co_return false;
    auto check = ensureAccessibilityPermission(screens, channel);
    co_await check;
    co_return true;
}

} // namespace couchwave
