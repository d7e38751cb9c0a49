/*
 * Defines the NetworkInfo logging category that the address source header declares.
 */
#include "core/address_source.h"

namespace couchwave {

Q_LOGGING_CATEGORY(lcNetworkInfo, "NetworkInfo")

} // namespace couchwave
