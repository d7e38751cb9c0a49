/*
 * Builds the editor's working copy of a paired record and turns the user's changes back into a
 * record. Each field starts from the record. takeName keeps the name and whether it is the user's
 * own in step. When confirm hands the result to the opener, edited() lays these values over the
 * untouched copy.
 */
#include "ui/devices/permission_editor_model.h"

#include "core/device_info.h"
#include "core/device_records.h"

namespace couchwave {

PermissionEditorSystem permissionEditorSystem(const DeviceInfo& info)
{
    // Only mac, windows and linux count as desktop; every other device type gives false.
    const bool desktop = info.deviceType == DeviceType::mac || info.deviceType == DeviceType::windows
        || info.deviceType == DeviceType::linux;
    return {desktop, info.deviceModel};
}

PermissionEditorModel::PermissionEditorModel(const FavoriteDevice& record, bool desktop, QString systemName,
    Confirmed confirmed, QObject* parent)
    : QObject(parent)
    , m_record(std::make_unique<FavoriteDevice>(record))
    , m_desktop(desktop)
    , m_systemName(std::move(systemName))
    , m_confirmed(std::move(confirmed))
    , m_allowPlayback(record.allow.playback)
    , m_allowVolume(record.allow.volume)
    , m_allowOpenUrl(record.allow.openUrl)
    , m_allowOpenFile(record.allow.openFile)
    , m_allowFullScreen(record.allow.fullScreen)
    , m_hideDevice(record.hideDevice)
    , m_name(record.editedAlias.value_or(record.alias))
    , m_hasEditedAlias(record.editedAlias.has_value())
{
}

PermissionEditorModel::~PermissionEditorModel() = default;

void PermissionEditorModel::startEditing()
{
    m_editing = true;
    Q_EMIT changed();
}

void PermissionEditorModel::takeName(const QString& typed)
{
    // A name of only spaces means none: the device's own alias shows again. A real name is
    // kept as typed, spaces and all.
    m_hasEditedAlias = !typed.trimmed().isEmpty();
    // For example, "  " falls back to the alias with hasEditedAlias false, while " Den " is kept
    // with its spaces.
    m_name = m_hasEditedAlias ? typed : m_record->alias;
}

QString PermissionEditorModel::commitName(const QString& typed)
{
    takeName(typed);
    m_editing = false;
    Q_EMIT changed();
    return m_name;
}

void PermissionEditorModel::confirm(const QString& typed)
{
    // Pressing OK with the field still open takes its text as commitName would, but emits no
    // changed and leaves editing set.
    if (m_editing)
        takeName(typed);
    if (m_confirmed)
        m_confirmed(edited());
}

FavoriteDevice PermissionEditorModel::edited() const
{
    // Fields the editor does not touch, such as fingerprint and ip, come from the copy unchanged.
    FavoriteDevice answer = *m_record;
    answer.editedAlias = m_hasEditedAlias ? std::optional<QString>(m_name) : std::nullopt;
    // Where this device carries out no commands the grants are not the editor's to change.
    if (m_desktop)
        answer.allow = Grants{m_allowPlayback, m_allowVolume, m_allowOpenUrl, m_allowOpenFile, m_allowFullScreen};
    answer.hideDevice = m_hideDevice;
    return answer;
}

} // namespace couchwave
