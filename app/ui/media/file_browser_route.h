#pragma once

#include "core/media_records.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace couchwave {

class Navigator;
class SettingsNotifier;
class TranslationSettings;

// What the file browser shows, fixed for the life of the page.
struct FileBrowserInput
{
    // The remote device's display name; none for this device's own files.
    std::optional<QString> deviceName;
    QList<MediaFileDto> files;
    bool truncated = false;
};

// Pushes the file browser, rising from the bottom, and answers the chosen file, or none when
// the page is closed any other way. The page follows and stores the list-or-grid setting
// through `settings`, and writes dates in the language of `texts`; both must outlive it.
QCoro::Task<std::optional<MediaFileDto>> openFileBrowser(
    Navigator& navigator, SettingsNotifier& settings, const TranslationSettings& texts, FileBrowserInput input);

} // namespace couchwave
