#include "ui/media/quick_options_model.h"

namespace couchwave {

QuickOptionsModel::QuickOptionsModel(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
    refresh();
}

bool QuickOptionsModel::saveHistory() const
{
    return m_saveHistory;
}

void QuickOptionsModel::setSaveHistory(bool enabled)
{
    if (m_parts.setSaveHistory)
        m_parts.setSaveHistory(enabled);
}

void QuickOptionsModel::refresh()
{
    const bool value = !m_parts.saveHistory || m_parts.saveHistory();
    if (value == m_saveHistory)
        return;
    m_saveHistory = value;
    Q_EMIT changed();
}

} // namespace couchwave
