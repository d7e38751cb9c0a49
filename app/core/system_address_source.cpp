#include "core/system_address_source.h"

#include <QFile>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace couchwave {
namespace {

QStringList ipv4Entries(const QNetworkInterface& interface)
{
    QStringList addresses;
    for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            addresses.append(entry.ip().toString());
    }
    return addresses;
}

} // namespace

SystemAddressSource::SystemAddressSource(QString sysClassNet, QObject* parent)
    : AddressSource(parent)
    , m_sysClassNet(std::move(sysClassNet))
{
}

SystemAddressSource::~SystemAddressSource()
{
    m_notifier.reset();
    if (m_socket >= 0)
        ::close(m_socket);
}

bool SystemAddressSource::isWifiInterface(const QString& sysClassNet, const QString& name)
{
    const QString folder = sysClassNet + u'/' + name;
    if (QFileInfo(folder + QStringLiteral("/wireless")).isDir())
        return true;
    QFile uevent(folder + QStringLiteral("/uevent"));
    if (!uevent.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : uevent.readAll().split('\n')) {
        if (line.trimmed() == "DEVTYPE=wlan")
            return true;
    }
    return false;
}

std::optional<QString> SystemAddressSource::wifiAddress()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        if (!interface.flags().testFlag(QNetworkInterface::IsUp)
            || !isWifiInterface(m_sysClassNet, interface.name()))
            continue;
        const QStringList addresses = ipv4Entries(interface);
        if (!addresses.isEmpty())
            return addresses.first();
    }
    return std::nullopt;
}

QStringList SystemAddressSource::interfaceAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces())
        addresses.append(ipv4Entries(interface));
    return addresses;
}

void SystemAddressSource::watchChanges()
{
    if (m_socket >= 0)
        return;
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (fd < 0) {
        qCWarning(lcNetworkInfo) << "Cannot watch network changes:" << std::strerror(errno);
        return;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV4_IFADDR;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        qCWarning(lcNetworkInfo) << "Cannot watch network changes:" << std::strerror(errno);
        ::close(fd);
        return;
    }
    m_socket = fd;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SystemAddressSource::readEvents);
}

void SystemAddressSource::readEvents()
{
    alignas(nlmsghdr) std::array<char, 8192> buffer{};
    for (;;) {
        const ssize_t received = ::recv(m_socket, buffer.data(), buffer.size(), 0);
        if (received < 0) {
            // The kernel dropped events we were too slow for: something changed.
            if (errno == ENOBUFS)
                Q_EMIT changed();
            if (errno == EINTR || errno == ENOBUFS)
                continue;
            return;
        }
        auto length = static_cast<unsigned int>(received);
        for (auto* message = reinterpret_cast<const nlmsghdr*>(buffer.data());
             NLMSG_OK(message, length); message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_type == RTM_NEWADDR || message->nlmsg_type == RTM_DELADDR)
                Q_EMIT changed();
        }
    }
}

} // namespace couchwave
