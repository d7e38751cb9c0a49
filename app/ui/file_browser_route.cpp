#include "ui/file_browser_route.h"

namespace couchwave {

QCoro::Task<std::optional<MediaFileDto>> openFileBrowser(Navigator& /*navigator*/, FileBrowserInput /*input*/)
{
    // The page itself comes with the file browser; until then nothing is chosen.
    co_return std::nullopt;
}

} // namespace couchwave
