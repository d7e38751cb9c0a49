#pragma once

#include "core/device_records.h"
#include "core/enums.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace couchwave {

// The API's routes as the client side names them.
enum class ApiRoute { hello, info, media, mediaFiles, mediaState, openFile, openUrl, pair, show };

// "/velkor/remote/..."; media is the prefix to which an action's wire name is appended.
QString apiPath(ApiRoute route);

// "https://" host ":" port and the route's path.
QUrl apiUrl(ApiRoute route, const QString& host, int port);

using ApiQuery = QList<QPair<QString, QString>>;

// The route on the device's address, with the query's entries as key=value joined by "&"
// in the given order. Nothing is percent-encoded: the only values sent this way are pair
// ids, which need none.
QUrl apiUrlWithQuery(ApiRoute route, const Device& device, const ApiQuery& query = {});

// ".../velkor/remote/media/{wire name}" on the device's address.
QUrl mediaActionUrl(const Device& device, MediaAction action);

} // namespace couchwave
