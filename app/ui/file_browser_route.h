#pragma once

#include "core/media_records.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace couchwave {

class Navigator;

// What the file browser shows, fixed for the life of the page.
struct FileBrowserInput
{
    // The remote device's display name; none for this device's own files.
    std::optional<QString> deviceName;
    QList<MediaFileDto> files;
    bool truncated = false;
};

// Pushes the file browser, rising from the bottom, and answers the chosen file, or none when
// the user closes the page.
QCoro::Task<std::optional<MediaFileDto>> openFileBrowser(Navigator& navigator, FileBrowserInput input);

} // namespace couchwave
