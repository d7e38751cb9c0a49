#pragma once

#include <QLoggingCategory>

namespace couchwave {

// The logger of the HTTPS server: its life cycle and the failures of its requests.
Q_DECLARE_LOGGING_CATEGORY(lcServer)

} // namespace couchwave
