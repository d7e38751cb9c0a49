#pragma once

namespace couchwave {

// The kinds and places of on-screen notices, kept apart from the other enums so the notice
// service's QObject header can name them (moc cannot read core/enums.h).
enum class SnackbarType { info, error };
enum class SnackbarPosition { top, bottom };

} // namespace couchwave
