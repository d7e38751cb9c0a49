/*
 * Keeps the current AppServices in a QPointer, so current() returns null once that object is
 * destroyed.
 */
#include "ui/app_services.h"

#include <QPointer>

namespace couchwave {
namespace {
QPointer<AppServices> currentServices;
}

AppServices* AppServices::current()
{
    return currentServices.data();
}

void AppServices::setCurrent(AppServices* services)
{
    currentServices = services;
}

} // namespace couchwave
