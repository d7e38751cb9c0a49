#pragma once

#include "core/one_shot.h"

#include <QObject>
#include <QVariantMap>

namespace couchwave {

// Receives a desktop portal's answer to one request: the Response signal on the request's
// object path, with its code (0 success, 1 cancelled by the user, 2 other failure).
class PortalRequest : public QObject
{
    Q_OBJECT
public:
    OneShot<uint> response;

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap&) { response.set(code); }
};

} // namespace couchwave
