#include "ui/shell/screen_prompts.h"

#include "ui/shell/message_panel.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

namespace couchwave {

void ScreenPrompts::showBottomNotice(const QString& text, bool isError) const
{
    m_notices->show(text, SnackbarPosition::bottom, isError ? SnackbarType::error : SnackbarType::info);
}

bool ScreenPrompts::screensShown() const
{
    return m_navigator->isMounted();
}

QCoro::Task<std::optional<bool>> ScreenPrompts::askInSheet(QString title, QString message, QString buttonLabel,
    bool alert) const
{
    if (!m_navigator->isMounted())
        co_return std::nullopt;
    // Nothing of `this` is read once the sheet is open: a copy may be gone by its answer.
    auto shown = m_navigator->open<bool>(messagePanel(title, message, buttonLabel, alert));
    const std::optional<bool> answer = co_await shown.result;
    co_return answer.value_or(false);
}

} // namespace couchwave
