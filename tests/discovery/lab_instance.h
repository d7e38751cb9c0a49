#pragma once

#include "lab_network.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace couchwave::test {

// A real instance of the application's discovery (the lab peer program: start-up, state
// container, HTTPS server, discovery) running on one lab host with its own preferences.
// Its output lines are collected as they come.
class LabInstance
{
public:
    // `options` are the peer's (--name, --mdns, --multicast, --fullnet, --range, --start).
    LabInstance(const LabNetwork& lab, int host, const QStringList& options);
    // Asks the instance to leave and waits a little for it; kills it otherwise.
    ~LabInstance();
    LabInstance(const LabInstance&) = delete;
    LabInstance& operator=(const LabInstance&) = delete;

    // Waits for a line containing `text` (seen before or arriving within `ms`).
    bool waitForLine(const QString& text, int ms);
    bool hasLine(const QString& text) const;
    // The latest line that starts with `prefix`, or empty.
    QString lastLine(const QString& prefix) const;
    // Sends one command line (see the lab peer program).
    void send(const QString& command);
    // Waits until the server runs; the fingerprint is known from then on.
    bool waitUntilReady(int ms);
    QString fingerprint() const { return m_fingerprint; }
    QStringList lines() const { return m_lines; }
    QString output() const { return m_lines.join(u'\n'); }
    // Leaves as the application does, with its exit announcement.
    void leave();
    bool waitForExit(int ms);

private:
    void readLines();

    QTemporaryDir m_home;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_partial;
    QStringList m_lines;
    QString m_fingerprint;
};

} // namespace couchwave::test
