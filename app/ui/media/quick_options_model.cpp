/*
 * Mirrors the stored save-history setting for the quick options switch. A write goes to the
 * settings notifier, and each stored change comes back through stateChanged to refresh, which
 * emits only on a real change.
 */
#include "ui/media/quick_options_model.h"

#include "core/detached_task.h"
#include "ui/shell/notices.h"
#include "core/settings_notifier.h"
#include "ui/shell/write_or_show.h"

namespace couchwave {

Q_DECLARE_LOGGING_CATEGORY(lcRemoteControlPanel)

QuickOptionsModel::QuickOptionsModel(SettingsNotifier& settings, Notices& notices, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_notices(notices)
{
    // Connected before the first read, so no change can slip between the two.
    connect(&m_settings, &NotifierBase::stateChanged, this, &QuickOptionsModel::refresh);
    refresh();
}

void QuickOptionsModel::setSaveHistory(bool enabled)
{
    // The switch does not flip locally. It follows the store once written, and a failure is logged
    // and shown as an error notice.
    runDetached(writeOrShowError(m_settings.setSaveHistory(enabled), m_notices),
        lcRemoteControlPanel(), QStringLiteral("Storing a setting failed:"), errorNotice(m_notices));
}

void QuickOptionsModel::refresh()
{
    const bool value = m_settings.state().saveHistory;
    if (value == m_saveHistory)
        return;
    m_saveHistory = value;
    Q_EMIT changed();
}

} // namespace couchwave
