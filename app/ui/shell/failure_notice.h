#pragma once

#include "protocol/native_media_bridge.h"

#include <QString>

#include <exception>
#include <optional>

namespace couchwave {

// The texts a screen gives the failures it names itself; a failure left without one tells
// its own text.
struct FailureTexts
{
    // A target that forgot the pairing.
    std::optional<QString> unpaired;
    // An action this device's host does not implement.
    std::optional<QString> unsupported;
    // A failure that carries no text of its own.
    QString fallback;
};

// The one error notice a failed command ends in.
struct FailureNotice
{
    QString text;
    bool unpaired = false;
    // This device's host failed: the accessibility explanation may stand in for the notice.
    std::optional<NativeMediaException> native;
};

// What `error` tells the user.
FailureNotice failureNotice(std::exception_ptr error, const FailureTexts& texts);

} // namespace couchwave
