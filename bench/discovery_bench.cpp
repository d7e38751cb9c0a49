// Discovery on a lab network: how long after an instance starts another instance lists it,
// through each mechanism on its own (UDP announcements, mDNS, the subnet sweep), and how
// long a full sweep of a /24 takes beside nmap's connect scan of the same /24 from the same
// host (`nmap -sT -Pn -n -T5 -p <port>`), as a ratio. Builds its own lab of network
// namespaces, so it needs root and must itself run inside scripts/netns-run:
//
//   scripts/netns-run build/bin/bench_discovery_bench [--runs N]
//
// Nothing it starts has an interface outside the lab.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWaitMs = 60'000;
// The port every instance serves on and the sweep probes.
constexpr int kApiPort = 41286;

QString g_netlab;
QString g_peer;
QString g_labName;
QString g_labDir;

QProcessEnvironment labEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("NETLAB_NAME"), g_labName);
    env.insert(QStringLiteral("NETLAB_DIR"), g_labDir);
    return env;
}

bool netlab(const QStringList& args)
{
    QProcess process;
    process.setProcessEnvironment(labEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(g_netlab, args);
    return process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString addressOf(int host)
{
    return QStringLiteral("10.77.0.%1").arg(10 + host);
}

// One lab peer with its own preferences; its output lines are kept as they come.
class Instance
{
public:
    Instance(int host, const QStringList& options)
    {
        QProcessEnvironment env = labEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            m_output += m_process.readAllStandardOutput();
        });
        QStringList args{QStringLiteral("exec"), QString::number(host), g_peer};
        args.append(options);
        m_process.start(g_netlab, args);
    }

    ~Instance()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.write("exit\n");
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Milliseconds on `clock` when a line containing `text` arrived, or none.
    std::optional<qint64> waitFor(const QString& text, const QElapsedTimer& clock)
    {
        QElapsedTimer waited;
        waited.start();
        while (!m_output.contains(text.toUtf8())) {
            if (m_process.state() == QProcess::NotRunning || waited.elapsed() > kWaitMs)
                return std::nullopt;
            m_process.waitForReadyRead(20);
            m_output += m_process.readAllStandardOutput();
        }
        return clock.elapsed();
    }

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QByteArray m_output;
};

QStringList options(const QString& name, bool mdns, bool multicast, bool fullNet)
{
    auto state = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    return {QStringLiteral("--name"), name, QStringLiteral("--mdns"), state(mdns), QStringLiteral("--multicast"),
        state(multicast), QStringLiteral("--fullnet"), state(fullNet)};
}

QString discovered(const QString& alias, int host)
{
    return QStringLiteral("[TCP] Discovered %1, %2").arg(alias, addressOf(host));
}

// A listens first; B starts at zero; until A lists B.
std::optional<qint64> listenerListsNewcomer(bool mdns, bool multicast)
{
    Instance a(1, options(QStringLiteral("Lister"), mdns, multicast, false));
    QElapsedTimer clock;
    clock.start();
    if (!a.waitFor(QStringLiteral("READY "), clock))
        return std::nullopt;
    clock.restart();
    Instance b(2, options(QStringLiteral("Newcomer"), mdns, multicast, false));
    return a.waitFor(discovered(QStringLiteral("Newcomer"), 2), clock);
}

struct SweepTimes
{
    qint64 untilListed = 0;
    qint64 fullSweep = 0;
    std::optional<qint64> nmap;
};

// nmap's connect scan of host 1's /24 on the API port, from host 1; none when nmap is
// missing or does not find the silent peer's open port.
std::optional<qint64> nmapSweep()
{
    QProcess process;
    process.setProcessEnvironment(labEnvironment());
    QElapsedTimer clock;
    clock.start();
    process.start(g_netlab, {QStringLiteral("exec"), QStringLiteral("1"), QStringLiteral("nmap"), QStringLiteral("-sT"),
        QStringLiteral("-Pn"), QStringLiteral("-n"), QStringLiteral("-T5"), QStringLiteral("-p"),
        QString::number(kApiPort), QStringLiteral("-oG"), QStringLiteral("-"), QStringLiteral("10.77.0.0/24")});
    if (!process.waitForFinished(kWaitMs) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    const qint64 took = clock.elapsed();
    const QString out = QString::fromUtf8(process.readAllStandardOutput());
    if (!out.contains(QStringLiteral("Host: %1 ").arg(addressOf(2))) || !out.contains(QStringLiteral("%1/open/tcp").arg(kApiPort)))
        return std::nullopt;
    return took;
}

// B runs silently; A starts at zero and sweeps its /24.
std::optional<SweepTimes> sweepFindsSilentPeer()
{
    Instance b(2, options(QStringLiteral("Silent"), false, false, false));
    QElapsedTimer clock;
    clock.start();
    if (!b.waitFor(QStringLiteral("READY "), clock))
        return std::nullopt;
    clock.restart();
    Instance a(1, options(QStringLiteral("Sweeper"), false, false, true));
    const auto ready = a.waitFor(QStringLiteral("READY "), clock);
    const auto listed = a.waitFor(discovered(QStringLiteral("Silent"), 2), clock);
    const auto scanned = a.waitFor(QStringLiteral("SCANNED"), clock);
    if (!ready || !listed || !scanned)
        return std::nullopt;
    // The anchor runs right after, over the same lab with the same peer answering.
    return SweepTimes{*listed, *scanned - *ready, nmapSweep()};
}

void report(const char* what, std::vector<qint64> samples, int runs)
{
    if (samples.empty()) {
        std::printf("%-44s no result in %d runs\n", what, runs);
        return;
    }
    std::sort(samples.begin(), samples.end());
    std::printf("%-44s median %6lld ms  min %6lld ms  max %6lld ms  (%zu of %d runs)\n", what,
        static_cast<long long>(samples[samples.size() / 2]), static_cast<long long>(samples.front()),
        static_cast<long long>(samples.back()), samples.size(), runs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("runs per figure"), QStringLiteral("n"),
        QStringLiteral("3"));
    const QCommandLineOption netlabOption(QStringLiteral("netlab"), QStringLiteral("the netlab script"),
        QStringLiteral("path"));
    parser.addOptions({runsOption, netlabOption});
    parser.process(app);
    const int runs = std::max(1, parser.value(runsOption).toInt());

    if (geteuid() != 0) {
        std::fprintf(stderr, "The discovery benchmark builds network namespaces: run it as root inside scripts/netns-run.\n");
        return 2;
    }
    const QString binDir = QCoreApplication::applicationDirPath();
    g_peer = binDir + QStringLiteral("/couchwave_lab_peer");
    g_netlab = parser.isSet(netlabOption) ? parser.value(netlabOption)
                                          : QDir(binDir).absoluteFilePath(QStringLiteral("../../scripts/netlab"));
    if (!QFileInfo(g_peer).isExecutable() || !QFileInfo(g_netlab).isExecutable()) {
        std::fprintf(stderr, "Needs %s and %s (build the tests; --netlab names the script).\n", qPrintable(g_peer),
            qPrintable(g_netlab));
        return 2;
    }
    g_labName = QStringLiteral("cwb%1").arg(QCoreApplication::applicationPid());
    g_labDir = QDir::tempPath() + QStringLiteral("/netlab-") + g_labName;
    if (!netlab({QStringLiteral("up"), QStringLiteral("2")})) {
        netlab({QStringLiteral("down")});
        std::fprintf(stderr, "The lab did not come up.\n");
        return 1;
    }

    std::printf("Discovery on a two-host lab, %d runs each\n", runs);
    std::vector<qint64> udp;
    std::vector<qint64> mdns;
    std::vector<qint64> sweep;
    std::vector<qint64> fullSweep;
    std::vector<qint64> nmap;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        if (const auto t = listenerListsNewcomer(false, true))
            udp.push_back(*t);
        if (const auto t = listenerListsNewcomer(true, false))
            mdns.push_back(*t);
        if (const auto t = sweepFindsSilentPeer()) {
            sweep.push_back(t->untilListed);
            fullSweep.push_back(t->fullSweep);
            if (t->nmap && *t->nmap > 0) {
                nmap.push_back(*t->nmap);
                ratios.push_back(double(t->fullSweep) / double(*t->nmap));
            }
        }
    }
    report("UDP: newcomer's start until listed", udp, runs);
    report("mDNS: newcomer's start until listed", mdns, runs);
    report("sweep: sweeper's start until it lists", sweep, runs);
    report("full /24 sweep (scan with sweep only)", fullSweep, runs);
    report("nmap -sT -Pn -n -T5 of the same /24", nmap, runs);
    if (ratios.empty()) {
        std::printf("%-44s no nmap run (is nmap installed?)\n", "sweep / nmap");
    } else {
        std::sort(ratios.begin(), ratios.end());
        std::printf("%-44s median %6.2fx  min %6.2fx  max %6.2fx  (target 0.33x or less)\n", "sweep / nmap",
            ratios[ratios.size() / 2], ratios.front(), ratios.back());
    }
    netlab({QStringLiteral("down")});
    return 0;
}
