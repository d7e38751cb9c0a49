/*
 * Runs the shared harness of windowless test programs: the constructor selects the offscreen
 * platform before the application exists, exec queues run for the first loop turn and then spins
 * the loop, and run awaits the application's start-up, then the caller's work, turning any
 * std::exception into a FAILED line and exit code 1.
 */
#include "headless/headless_program.h"

#include "wiring/startup.h"

#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace couchwave {

namespace {

int& offscreenByDefault(int& argc)
{
    // This must happen before QGuiApplication is built, which is why it runs inside the member
    // initializer.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return argc;
}

} // namespace

HeadlessProgram::HeadlessProgram(int& argc, char** argv)
    : m_application(std::make_unique<QGuiApplication>(offscreenByDefault(argc), argv))
{
}

QCoro::Task<void> HeadlessProgram::run(Work work)
{
    try {
        auto startup = runStartup({QStringLiteral("-v")}, {m_channel, m_events, m_clock});
        m_container = co_await startup;
        if (!m_container)
            throw std::runtime_error("another instance runs with this configuration");
        auto working = work(*m_container);
        co_await working;
    } catch (const std::exception& e) {
        say(QStringLiteral("FAILED %1").arg(QString::fromUtf8(e.what())));
        QCoreApplication::exit(1);
    }
}

int HeadlessProgram::exec(Work work)
{
    QTimer::singleShot(0, m_application.get(), [this, work = std::move(work)] { run(work); });
    return QCoreApplication::exec();
}

void say(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // Written as raw UTF-8 bytes and flushed, so a reading process sees each line as soon as it is
    // said.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace couchwave
