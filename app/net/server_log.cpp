/*
 * Defines the logging category the HTTPS server writes under.
 */
#include "net/server_log.h"

namespace couchwave {

Q_LOGGING_CATEGORY(lcServer, "Server")

} // namespace couchwave
