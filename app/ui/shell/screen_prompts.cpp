#include "ui/shell/screen_prompts.h"

#include "ui/shell/message_panel.h"
#include "ui/shell/navigator.h"
#include "ui/shell/snackbar_service.h"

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
    if (!Navigator::instance().isMounted())
        co_return std::nullopt;
    auto shown = Navigator::instance().open<bool>(messagePanel(title, message, buttonLabel, alert));
    const std::optional<bool> answer = co_await shown.result;
    co_return answer.value_or(false);
}

} // namespace couchwave
