#pragma once

#include "net/http_message.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace couchwave {

// A route handler: a coroutine that turns a request into its answer. An exception it
// lets escape is answered 500 "Internal Server Error" by the server.
using HttpHandler = std::function<QCoro::Task<HttpResponse>(HttpRequest)>;

// The route table: exact paths, of which a path may end in one "{action}" placeholder that
// matches one non-empty segment. The first route registered that matches wins; a GET
// route also answers HEAD.
class HttpRouter
{
public:
    void add(QByteArray method, QString pathPattern, HttpHandler handler);
    void get(QString pathPattern, HttpHandler handler) { add("GET", std::move(pathPattern), std::move(handler)); }
    void post(QString pathPattern, HttpHandler handler) { add("POST", std::move(pathPattern), std::move(handler)); }

    struct Match
    {
        const HttpHandler* handler = nullptr;
        QString parameter;
    };
    // The handler for this method and path, or none.
    std::optional<Match> match(QByteArrayView method, const QString& path) const;

private:
    struct Route
    {
        QByteArray method;
        QString prefix;     // the whole path, or the part before "{action}"
        bool hasParameter = false;
        HttpHandler handler;
    };
    std::vector<Route> m_routes;
};

} // namespace couchwave
