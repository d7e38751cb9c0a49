/*
 * Opens the file browser page over the navigator and waits for it to close, giving back the file
 * the user chose through the model's callback.
 */
#include "ui/media/file_browser_route.h"

#include "ui/media/file_browser_model.h"
#include "ui/shell/navigator.h"

#include <memory>

namespace couchwave {

QCoro::Task<std::optional<MediaFileDto>> openFileBrowser(
    Navigator& navigator, SettingsNotifier& settings, const TranslationSettings& texts, FileBrowserInput input)
{
    // Filled in once the page is open; choosing a file closes it with that file.
    const auto handle = std::make_shared<RouteHandle>();
    auto model = std::make_unique<FileBrowserModel>(std::move(input), settings, texts,
        [handle](const MediaFileDto& file) { handle->close(QVariant::fromValue(file)); });
    // The model moves into the route; the handle is set right after opening, before any choice can
    // close the page.
    auto opened = navigator.open<MediaFileDto>(Route::page(QStringLiteral("FileBrowserPage"))
                                                   .withModel(std::move(model))
                                                   .styled(RouteStyle::slideUp));
    *handle = opened.handle;
    co_return co_await opened.result;
}

} // namespace couchwave
