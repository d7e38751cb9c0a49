#include "i18n/translation_settings.h"
#include "wiring/startup.h"

#include "support/free_port.h"
#include "support/fresh_process.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

namespace couchwave {
namespace {

constexpr int kStartLimitMs = 60'000;

// The real executable, started as a user would, in a configuration folder of its own.
class CouchwaveProcess
{
public:
    CouchwaveProcess(const test::TempConfigHome& home, const QStringList& arguments,
        const QString& program = QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/couchwave"),
        const std::function<void(QProcessEnvironment&)>& adjust = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        home.giveHomeTo(env);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        if (adjust)
            adjust(env);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(program, arguments);
    }

    ~CouchwaveProcess()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QProcess& process() { return m_process; }

    QString output()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output;
    }

private:
    QProcess m_process;
    QString m_output;
};

TEST(Startup, FirstStartStoresIdentityAndNameAndLogsInTheConsoleFormat)
{
    test::TempConfigHome home;
    CouchwaveProcess app(home, {QStringLiteral("--verbose")});
    ASSERT_TRUE(app.process().waitForStarted(kStartLimitMs));

    // Started once the identity is stored and the container is made (its last line).
    const bool started = QTest::qWaitFor([&] { return app.output().contains(QStringLiteral("Fingerprint:")); },
        kStartLimitMs);
    ASSERT_TRUE(started) << app.output().toStdString() << app.process().readAllStandardError().toStdString();

    const QJsonObject prefs = QJsonDocument::fromJson(home.readPreferences()).object();
    EXPECT_EQ(prefs.value(QStringLiteral("version")), 2);
    EXPECT_FALSE(prefs.value(QStringLiteral("alias")).toString().isEmpty());
    EXPECT_EQ(prefs.value(QStringLiteral("fingerprint")).toString().size(), 40);
    EXPECT_TRUE(prefs.value(QStringLiteral("key")).isString());
    EXPECT_TRUE(prefs.value(QStringLiteral("cert")).isString());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(home.preferencesPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    static const QRegularExpression kLine(QStringLiteral(
        R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}(\d{3})? {0,5}\[(FINE|INFO|WARNING|SEVERE)\] \[[^\]]+\] .*$)"));
    const QStringList lines = app.output().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines) {
        EXPECT_TRUE(kLine.match(line).hasMatch()) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("[qt."))) << line.toStdString();
    }
    // Verbose shows our detail lines.
    EXPECT_TRUE(app.output().contains(QStringLiteral("    [FINE] [Init] Fingerprint: ")
        + prefs.value(QStringLiteral("fingerprint")).toString()));
    EXPECT_TRUE(app.output().contains(QStringLiteral("    [INFO] [Init] Starting Couchwave")));
}

TEST(Startup, WithoutVerboseDetailLinesStayHidden)
{
    test::TempConfigHome home;
    CouchwaveProcess first(home, {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return home.readPreferences().contains("\"alias\""); }, kStartLimitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.output().contains(QStringLiteral("[INFO] [Init]")); },
        kStartLimitMs));
    QTest::qWait(200);
    EXPECT_FALSE(first.output().contains(QStringLiteral("[FINE]"))) << first.output().toStdString();
}

TEST(Startup, AnUnreadableStoreEndsStartUpAndIsLeftAlone)
{
    test::TempConfigHome home;
    home.writePreferences(R"({"version": 2, "alias": )");
    CouchwaveProcess app(home, {});
    ASSERT_TRUE(app.process().waitForFinished(kStartLimitMs));
    EXPECT_EQ(app.process().exitCode(), 1);
    const QString output = app.output();
    EXPECT_TRUE(output.contains(QStringLiteral("  [SEVERE] [Init] Start-up failed: The preferences store cannot be "
                                               "initialised: Cannot read the preferences file ")
        + home.preferencesPath()))
        << output.toStdString();
    EXPECT_EQ(home.readPreferences(), QByteArray(R"({"version": 2, "alias": )"));
}

TEST(Startup, OnlyTheFirstScreensLanguageIsLoadedBeforeTheContainerIsMade)
{
    // The start's translations are the container's; a fresh process keeps the start alone.
    test::inFreshProcess([] {
        test::TempConfigHome home;
        home.writePreferences(R"({"locale": "ja"})");

        SystemClock clock;
        PlatformChannel channel;
        SystemEvents events;
        auto startup = runStartup({}, {channel, events, clock});
        std::unique_ptr<StateContainer> container = test::runTask(std::move(startup));
        ASSERT_TRUE(container);
        const TranslationSettings& translations = container->read(translationSettingsProvider);
        EXPECT_EQ(translations.currentLocale(), AppLocale::ja);
        EXPECT_TRUE(translations.isLoaded(AppLocale::ja));
        // The others wait until they are first needed.
        for (AppLocale locale : allAppLocales()) {
            if (locale != AppLocale::ja && locale != AppLocale::en) {
                EXPECT_FALSE(translations.isLoaded(locale)) << localeTag(locale).toStdString();
            }
        }
    });
}

// A write killed between its last two steps leaves a full copy of the store (the private
// key with it) beside the file.
TEST(Startup, RemovesTheTemporaryFilesOfAnInterruptedWrite)
{
    test::TempConfigHome home;
    home.writePreferences(R"({"alias": "Den"})");
    const QString leftover = home.preferencesPath() + QStringLiteral(".Ab12Cd");
    QFile file(leftover);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"alias": "Den", "key": "secret"})");
    file.close();

    SystemClock clock;
    PlatformChannel channel;
    SystemEvents events;
    auto startup = runStartup({}, {channel, events, clock});
    const std::unique_ptr<StateContainer> container = test::runTask(std::move(startup));
    ASSERT_TRUE(container);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(home.preferencesPath()));
}

// Holds a file lock that processes started under `flock --shared` wait for, so that they all
// go on in the same moment once it is released.
class StartBarrier
{
public:
    StartBarrier()
        : m_path(m_dir.filePath(QStringLiteral("barrier")))
    {
        m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ::flock(m_fd, LOCK_EX);
        struct stat st {};
        ::fstat(m_fd, &st);
        m_inode = st.st_ino;
    }
    ~StartBarrier() { ::close(m_fd); }

    // The program and arguments that start `program` once the barrier is released.
    QStringList behind(const QString& program, const QStringList& arguments) const
    {
        return QStringList{QStringLiteral("--shared"), QStringLiteral("--no-fork"), m_path, program} + arguments;
    }
    // How many processes wait at the barrier now, as the kernel's lock table tells.
    int waiting() const
    {
        QFile locks(QStringLiteral("/proc/locks"));
        if (!locks.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray inode = ':' + QByteArray::number(qulonglong(m_inode)) + ' ';
        int count = 0;
        for (const QByteArray& line : locks.readAll().split('\n'))
            if (line.contains("->") && (line + ' ').contains(inode))
                ++count;
        return count;
    }
    void release() { ::flock(m_fd, LOCK_UN); }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_fd = -1;
    ino_t m_inode = 0;
};

// Where the starts of a round find their runtime folder.
enum class RuntimeFolder { own, readOnly, unset, unsetForTheSecond };

struct TwoStarts
{
    const char* name;
    RuntimeFolder runtime;
    int rounds;
    // The first start's arguments; with them, the second comes once the first serves.
    QStringList firstArguments = {};
};

class TwoStartsOnOneStore : public testing::TestWithParam<TwoStarts>
{
};

// Two starts on one store: the one that takes the store serves, the other hands over to it
// (its window is asked to come forward) and ends, never running on a copy of the store of
// its own. Either in the same moment, also when the runtime folder cannot hold the lock or is
// not given to one of them or to both; or the second while the first runs hidden
// ("-startup") on a desktop with no tray: that one then shows its window and runs on.
TEST_P(TwoStartsOnOneStore, LeaveOneProcessThatServes)
{
    const TwoStarts& c = GetParam();
    const bool together = c.firstArguments.isEmpty();
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "flock (util-linux) is not installed";
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (c.runtime == RuntimeFolder::readOnly && unshare.isEmpty())
        GTEST_SKIP() << "unshare (util-linux) is not installed";
    // Bounded on a loaded machine: no round starts after the budget, and each waits at most
    // kRoundLimitMs for what it needs.
    constexpr qint64 kBudgetMs = 100'000;
    constexpr int kRoundLimitMs = 40'000;
    const QString couchwave = QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/couchwave");
    QElapsedTimer elapsed;
    elapsed.start();
    int round = 0;
    for (; round < c.rounds && (round == 0 || elapsed.elapsed() < kBudgetMs); ++round) {
        SCOPED_TRACE(round);
        test::TempConfigHome home;
        const int port = test::freeTcpPort();
        home.writePreferences(QStringLiteral(R"({"port": %1})").arg(port).toUtf8());
        const QString runtime = home.path() + QStringLiteral("/runtime");
        ASSERT_TRUE(QDir().mkdir(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QString served = QStringLiteral("[Server] Server started. (Port: %1, HTTPS only)").arg(port);
        StartBarrier barrier;
        const auto behindBarrier = [&](const QStringList& given) {
            QStringList arguments = barrier.behind(couchwave, given);
            if (c.runtime != RuntimeFolder::readOnly)
                return std::pair{flock, arguments};
            // A mount of its own, read-only even for root.
            arguments = QStringList{QStringLiteral("--mount"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                            QStringLiteral(R"(mount --bind -o ro "$0" "$0" && exec "$@")"), runtime, flock}
                + arguments;
            return std::pair{unshare, arguments};
        };
        const auto withRuntime = [&](bool given) {
            return [runtime, given, &c](QProcessEnvironment& env) {
                if (given && c.runtime != RuntimeFolder::unset)
                    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
                else
                    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            };
        };
        const auto [firstProgram, firstArguments] = behindBarrier(c.firstArguments);
        CouchwaveProcess first(home, firstArguments, firstProgram, withRuntime(true));
        std::unique_ptr<CouchwaveProcess> later;
        const bool secondGetsRuntime = c.runtime != RuntimeFolder::unsetForTheSecond;
        if (together) {
            const auto [program, arguments] = behindBarrier({});
            later = std::make_unique<CouchwaveProcess>(home, arguments, program, withRuntime(secondGetsRuntime));
            ASSERT_TRUE(QTest::qWaitFor([&] { return barrier.waiting() == 2; }, kRoundLimitMs))
                << first.output().toStdString() << later->output().toStdString();
            barrier.release();
        } else {
            barrier.release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return first.output().contains(served); }, kRoundLimitMs))
                << first.output().toStdString();
            later = std::make_unique<CouchwaveProcess>(home, QStringList{}, couchwave, withRuntime(secondGetsRuntime));
        }
        CouchwaveProcess& second = *later;

        CouchwaveProcess* server = nullptr;
        CouchwaveProcess* other = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (CouchwaveProcess* app : {&first, &second})
                if (app->process().state() == QProcess::NotRunning)
                    other = app;
            return other != nullptr;
        }, kRoundLimitMs)) << first.output().toStdString() << second.output().toStdString();
        server = other == &first ? &second : &first;
        EXPECT_EQ(other->process().exitCode(), 0) << other->output().toStdString();
        EXPECT_TRUE(other->output().contains(QStringLiteral("Another instance is running; it shows its window")))
            << other->output().toStdString();
        EXPECT_FALSE(other->output().contains(QStringLiteral("Server started"))) << other->output().toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server->output().contains(served); }, kRoundLimitMs))
            << server->output().toStdString();
        if (!together) {
            EXPECT_EQ(server, &first);
            // The window is shown and drawn, and the process runs on.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] { return first.output().contains(QStringLiteral("The window shows its first frame")); },
                kRoundLimitMs))
                << first.output().toStdString();
            EXPECT_FALSE(first.output().contains(QStringLiteral("Exit announcement to"))) << first.output().toStdString();
        }
        EXPECT_EQ(server->process().state(), QProcess::Running) << server->output().toStdString();
        if (c.runtime == RuntimeFolder::readOnly) {
            EXPECT_TRUE(server->output().contains(QStringLiteral("Cannot make the lock file ") + runtime))
                << server->output().toStdString();
        }
    }
    std::printf("%s: %d rounds in %lld ms\n", c.name, round, static_cast<long long>(elapsed.elapsed()));
}

INSTANTIATE_TEST_SUITE_P(Cases, TwoStartsOnOneStore,
    testing::Values(TwoStarts{"AtOnce", RuntimeFolder::own, 20},
        TwoStarts{"AtOnceInAReadOnlyRuntimeFolder", RuntimeFolder::readOnly, 5},
        TwoStarts{"AtOnceWithoutARuntimeFolder", RuntimeFolder::unset, 5},
        TwoStarts{"AtOnceWithoutARuntimeFolderForTheSecond", RuntimeFolder::unsetForTheSecond, 5},
        TwoStarts{"WhileTheFirstRunsHiddenWithoutATray", RuntimeFolder::own, 20,
            {QStringLiteral("--verbose"), QStringLiteral("-startup")}}),
    [](const auto& param) { return std::string(param.param.name); });

} // namespace
} // namespace couchwave
