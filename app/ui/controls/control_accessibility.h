#pragma once

class QQuickItem;

namespace couchwave {

// Qt Quick 6.4 reports every control as enabled to assistive technologies, and lets their
// actions reach controls that a modal popup covers. This installs the accessibility of our
// controls, which reports a disabled control as disabled and refuses the actions of a control
// behind the topmost modal popup, as Qt Quick refuses its pointer and keys. Once per process,
// before the first window is shown.
void installControlAccessibility();

// Whether a modal popup that `item` is not part of covers it.
bool isBehindModalPopup(const QQuickItem* item);

} // namespace couchwave
