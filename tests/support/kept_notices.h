#pragma once

#include "ui/shell/notices.h"

#include <QList>
#include <QString>

#include <utility>

namespace couchwave::test {

// Keeps the notices shown, each with whether it was an error.
class KeptNotices final : public Notices
{
public:
    void show(const QString& message, SnackbarPosition, SnackbarType type) override
    {
        shown.append({message, type == SnackbarType::error});
    }
    QList<std::pair<QString, bool>> shown;
};

} // namespace couchwave::test
