/*
 * Maps each route to its fixed path under one common prefix, then builds https URLs on a device's
 * address from it, optionally with a query or a media action's wire name appended.
 */
#include "net/api_route.h"

#include "net/api_clients.h"

namespace couchwave {

QString apiPath(ApiRoute route)
{
    switch (route) {
    case ApiRoute::hello:
        return QStringLiteral("/velkor/remote/hello");
    case ApiRoute::info:
        return QStringLiteral("/velkor/remote/info");
    case ApiRoute::media:
        return QStringLiteral("/velkor/remote/media");
    case ApiRoute::mediaFiles:
        return QStringLiteral("/velkor/remote/media/files");
    case ApiRoute::mediaState:
        return QStringLiteral("/velkor/remote/media/state");
    case ApiRoute::openFile:
        return QStringLiteral("/velkor/remote/open-file");
    case ApiRoute::openUrl:
        return QStringLiteral("/velkor/remote/open-url");
    case ApiRoute::pair:
        return QStringLiteral("/velkor/remote/pair");
    case ApiRoute::show:
        return QStringLiteral("/velkor/remote/show");
    }
    // A value outside the enum gives an empty path, so the URL has a host and port but no path.
    return {};
}

QUrl apiUrl(ApiRoute route, const QString& host, int port)
{
    return apiUrl(apiPath(route), host, port);
}

QUrl apiUrlWithQuery(ApiRoute route, const Device& device, const ApiQuery& query)
{
    QUrl url = apiUrl(route, device.ip, device.port);
    if (query.isEmpty())
        return url;
    QString text;
    // Entries are joined as written, so {{"id","7"},{"x","y"}} becomes "id=7&x=y"; an empty key or
    // value still yields "=" between them.
    for (const auto& [key, value] : query) {
        if (!text.isEmpty())
            text += QLatin1Char('&');
        text += key + QLatin1Char('=') + value;
    }
    url.setQuery(text);
    return url;
}

QUrl mediaActionUrl(const Device& device, MediaAction action)
{
    // Joined as a string, so a wire name containing "/" would add further path segments.
    return apiUrl(apiPath(ApiRoute::media) + QLatin1Char('/') + wireName(action), device.ip, device.port);
}

} // namespace couchwave
