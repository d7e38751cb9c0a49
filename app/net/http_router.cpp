/*
 * Keeps routes in registration order. add() turns a trailing "{action}" into a prefix and a flag,
 * and match() scans the routes in order and returns the first whose method and path fit, treating
 * HEAD as GET.
 */
#include "net/http_router.h"

namespace couchwave {

namespace {
const QString kParameter = QStringLiteral("{action}");
}

void HttpRouter::add(QByteArray method, QString pathPattern, HttpHandler handler)
{
    Route route{std::move(method), std::move(pathPattern), false, std::move(handler)};
    // Only a trailing "{action}" becomes a parameter; elsewhere in a pattern it is literal text.
    // For example "/pair/{action}" gives the prefix "/pair/".
    if (route.prefix.endsWith(kParameter)) {
        route.prefix.chop(kParameter.size());
        route.hasParameter = true;
    }
    m_routes.push_back(std::move(route));
}

std::optional<HttpRouter::Match> HttpRouter::match(QByteArrayView method, const QString& path) const
{
    const QByteArrayView wanted = method == "HEAD" ? QByteArrayView("GET") : method;
    for (const Route& route : m_routes) {
        if (route.method != wanted)
            continue;
        if (!route.hasParameter) {
            if (path == route.prefix)
                return Match{&route.handler, {}};
            continue;
        }
        if (!path.startsWith(route.prefix))
            continue;
        const QString segment = path.mid(route.prefix.size());
        // With the prefix "/pair/", "/pair/start" matches with "start". "/pair/" and "/pair/a/b"
        // do not match, and the scan goes on to later routes.
        if (!segment.isEmpty() && !segment.contains(QLatin1Char('/')))
            return Match{&route.handler, segment};
    }
    return std::nullopt;
}

} // namespace couchwave
