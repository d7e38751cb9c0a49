/*
 * Helpers over the navigator and snackbar singletons that show notices and yes-or-no sheets.
 */
#include "ui/screen_prompts.h"

#include "ui/navigator.h"
#include "ui/snackbar_service.h"

namespace couchwave {

void showBottomNotice(const QString& text, bool isError)
{
    SnackbarService::instance().show(text, SnackbarPosition::bottom, isError ? SnackbarType::error : SnackbarType::info);
}

bool screensShown()
{
    return Navigator::instance().isMounted();
}

QCoro::Task<std::optional<bool>> askInSheet(QString title, QString message, QString buttonLabel, bool alert)
{
    // With no screens mounted there is no answer at all, which is kept distinct from a declined
    // sheet.
    if (!Navigator::instance().isMounted())
        co_return std::nullopt;
    // Built step by step: GCC 12 cannot take an initializer list inside a coroutine.
    QVariantMap panel;
    panel.insert(QStringLiteral("title"), title);
    panel.insert(QStringLiteral("message"), message);
    panel.insert(QStringLiteral("buttonLabel"), buttonLabel);
    panel.insert(QStringLiteral("alert"), alert);
    auto shown = Navigator::instance().showSheet(QStringLiteral("MessagePanel"), panel);
    const RouteResult answer = co_await shown;
    // Any closed sheet yields a value: false when it ended without a result, or with one that is
    // not true.
    co_return answer && answer->toBool();
}

} // namespace couchwave
