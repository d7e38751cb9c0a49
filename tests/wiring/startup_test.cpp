#include "i18n/translation_settings.h"
#include "wiring/startup.h"

#include "support/fresh_process.h"
#include "support/run_task.h"
#include "support/temp_config_home.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace couchwave {
namespace {

constexpr int kStartLimitMs = 60'000;

// The real executable, started as a user would, in a configuration folder of its own.
class CouchwaveProcess
{
public:
    CouchwaveProcess(const test::TempConfigHome& home, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        home.giveHomeTo(env);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.remove(QStringLiteral("QT_LOGGING_RULES"));
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral(COUCHWAVE_BINARY_DIR "/bin/couchwave"), arguments);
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
    // Which languages are loaded is the process's: only a start in a fresh one shows it.
    test::inFreshProcess([] {
        test::TempConfigHome home;
        home.writePreferences(R"({"locale": "ja"})");
        TranslationSettings& translations = TranslationSettings::instance();
        ASSERT_FALSE(translations.isLoaded(AppLocale::ja));

        auto startup = runStartup({});
        std::unique_ptr<StateContainer> container = test::runTask(std::move(startup));
        ASSERT_TRUE(container);
        EXPECT_EQ(translations.currentLocale(), AppLocale::ja);
        EXPECT_TRUE(translations.isLoaded(AppLocale::ja));
        // The others wait until they are first needed.
        for (AppLocale locale : allAppLocales()) {
            if (locale != AppLocale::ja && locale != AppLocale::en)
                EXPECT_FALSE(translations.isLoaded(locale)) << localeTag(locale).toStdString();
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

    auto startup = runStartup({});
    const std::unique_ptr<StateContainer> container = test::runTask(std::move(startup));
    ASSERT_TRUE(container);
    EXPECT_FALSE(QFileInfo::exists(leftover));
    EXPECT_TRUE(QFileInfo::exists(home.preferencesPath()));
}

} // namespace
} // namespace couchwave
