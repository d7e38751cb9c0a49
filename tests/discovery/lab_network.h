#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace couchwave::test {

// A small LAN of hosts in network namespaces on a bridge of its own (scripts/netlab), so
// that discovery traffic between instances never leaves the machine. Needs root.
class LabNetwork
{
public:
    // Hosts 1..hosts at 10.77.0.(10+K); `mdns` starts a private system bus and an
    // avahi-daemon on each.
    LabNetwork(int hosts, bool mdns);
    ~LabNetwork();
    LabNetwork(const LabNetwork&) = delete;
    LabNetwork& operator=(const LabNetwork&) = delete;

    bool isUp() const { return m_up; }
    QString error() const { return m_error; }
    QString namespaceOf(int host) const;
    static QString addressOf(int host);
    // The D-Bus address of the host's private system bus (its avahi-daemon's).
    QString systemBusOf(int host) const;

    // Starts `program` on the host (its namespace and system bus); the process ends with
    // the lab at the latest.
    std::unique_ptr<QProcess> start(int host, const QString& program, const QStringList& arguments,
        const QStringList& environment = {}) const;
    // Stops or starts the host's avahi-daemon, as a crash or a restart of the responder would.
    bool stopMdns(int host) const;
    bool startMdns(int host) const;

    // Runs `program` on the host to its end (at most 30 s); its output, or none on failure.
    std::optional<QString> run(int host, const QString& program, const QStringList& arguments) const;

    // Why lab tests that start these programs (besides the lab's own) cannot run here, or empty.
    static QString unavailableReason(const QStringList& tools = {});

private:
    QString m_name;
    QString m_dir;
    bool m_up = false;
    QString m_error;
};

// While alive, sockets and interface lists of this thread belong to the given namespace.
class InNamespace
{
public:
    explicit InNamespace(const QString& name);
    ~InNamespace();
    InNamespace(const InNamespace&) = delete;
    InNamespace& operator=(const InNamespace&) = delete;

    bool ok() const { return m_ok; }

private:
    int m_previous = -1;
    bool m_ok = false;
};

} // namespace couchwave::test
