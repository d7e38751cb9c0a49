#include "host_fixture.h"

#include "core/desktop_opener.h"
#include "i18n/translation_settings.h"
#include "linux_desktop_actions.h"
#include "protocol/media_library.h"
#include "support/case_name.h"
#include "support/device_core.h"
#include "support/kept_notices.h"
#include "core/settings_notifier.h"
#include "ui/history/history_repeat.h"
#include "ui/media/this_device_media.h"
#include "ui/shell/navigator.h"
#include "ui/shell/notices.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;
using test::runTask;

// A desktop of its own for xdg-open (xdg-utils' own script): private data and config
// folders that hold the only applications and defaults, no desktop environment (so
// xdg-open takes its generic path), a named display (all that xdg-open looks for), and a
// browser list that names no program, so that nothing of the machine is ever opened.
class TestDesktop
{
public:
    TestDesktop()
    {
        set("XDG_DATA_HOME", path(QStringLiteral("data")));
        set("XDG_CONFIG_HOME", path(QStringLiteral("config")));
        set("XDG_DATA_DIRS", path(QStringLiteral("system")));
        set("XDG_CONFIG_DIRS", path(QStringLiteral("system")));
        set("DISPLAY", QStringLiteral(":couchwave-test"));
        set("BROWSER", QStringLiteral("couchwave-test-no-browser"));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                 "MATE_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY"})
            set(name, std::nullopt);
        QDir().mkpath(path(QStringLiteral("data/applications")));
        QDir().mkpath(path(QStringLiteral("config")));
        QDir().mkpath(path(QStringLiteral("system")));
    }

    ~TestDesktop()
    {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first.constData(), *it->second);
            else
                qunsetenv(it->first.constData());
        }
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Registers a handler the XDG way (a desktop file and the defaults in mimeapps.list) for
    // `types`. It writes the argument it gets to received() and exits with `exitCode`.
    void registerHandler(const QStringList& types, int exitCode)
    {
        const QString handler = path(QStringLiteral("handler"));
        writeFile(handler, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + path(QStringLiteral("received")).toUtf8()
                + "'\nexit " + QByteArray::number(exitCode) + "\n");
        QFile(handler).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        writeFile(path(QStringLiteral("data/applications/couchwave-test-handler.desktop")),
            "[Desktop Entry]\nType=Application\nName=Test Handler\nExec=" + handler.toUtf8() + " %u\nMimeType="
                + types.join(QLatin1Char(';')).toUtf8() + ";\n");
        QByteArray defaults = "[Default Applications]\n";
        for (const QString& type : types)
            defaults += type.toUtf8() + "=couchwave-test-handler.desktop\n";
        writeFile(path(QStringLiteral("config/mimeapps.list")), defaults);
    }

    QStringList received() const
    {
        QFile file(path(QStringLiteral("received")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    static void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private:
    void set(const char* name, const std::optional<QString>& value)
    {
        m_saved.emplace_back(QByteArray(name),
            qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt);
        if (value)
            qputenv(name, value->toUtf8());
        else
            qunsetenv(name);
    }

    QTemporaryDir m_dir;
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

enum class Handler { opens, none, broken };

struct OpenCase
{
    const char* name;
    Handler handler;
};

// A phone sends open-url and open-file to a desk whose URL launcher and host are the real
// ones, over loopback; the desk's desktop opens what it gets through xdg-open.
class DesktopOpening : public test::HostTest, public ::testing::WithParamInterface<OpenCase>
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        desktopActions = std::make_unique<LinuxDesktopActions>(nullptr, MprisFullScreen(),
            AutostartEntry::forThisApplication(), opener());
        linuxHost = std::make_unique<LinuxChannelHandler>(*players, *output, *nowPlaying, *desktopActions, clock);
        desk = std::make_unique<test::DeviceCore>(QStringLiteral("alpha"), QStringLiteral("Desk"), linuxHost.get(),
            &launcher);
        desk->bridge.setOpenFileLimit(90s);
        phone = std::make_unique<test::DeviceCore>(QStringLiteral("beta"), QStringLiteral("Phone"));
        phone->pairWith(*desk);
        desk->pairWith(*phone);
    }

    void register_(const QStringList& types)
    {
        if (GetParam().handler != Handler::none)
            desktop_.registerHandler(types, GetParam().handler == Handler::opens ? 0 : 4);
    }

    // The failure the phone was told of, or none when the command went through.
    std::optional<QString> failureOf(QCoro::Task<void> sending)
    {
        try {
            runTask(std::move(sending));
        } catch (const CommandError& e) {
            return e.text();
        }
        return std::nullopt;
    }

    // xdg-open is a shell script of many small programs: on a loaded machine it may take
    // several seconds, so the tests give it a minute, for its exit to decide rather than
    // the clock.
    static DesktopOpener opener()
    {
        return DesktopOpener(QDBusConnection::sessionBus(), QString::fromLatin1(DesktopOpener::kXdgOpen), 60s);
    }

    TestDesktop desktop_;
    SystemUrlLauncher launcher{opener()};
    std::unique_ptr<LinuxDesktopActions> desktopActions;
    std::unique_ptr<LinuxChannelHandler> linuxHost;
    std::unique_ptr<test::DeviceCore> desk;
    std::unique_ptr<test::DeviceCore> phone;
};

TEST_P(DesktopOpening, AWebAddressIsOpenedOnlyByAHandlerThatTakesIt)
{
    register_({QStringLiteral("x-scheme-handler/http"), QStringLiteral("x-scheme-handler/https")});
    const QString url = QStringLiteral("https://example.test/page?q=a%20b");
    const std::optional<QString> failure = failureOf(phone->commands.openUrl(desk->asPeer(), url));

    const MediaHistoryEntry entry = desk->settledHistory().value(0);
    if (GetParam().handler == Handler::opens) {
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_TRUE(test::waitUntil([&] { return !desktop_.received().isEmpty(); }));
        EXPECT_EQ(desktop_.received(), QStringList{url});
        EXPECT_EQ(entry.result, MediaHistoryResult::performed);
        EXPECT_FALSE(desk->events.state()->isError);
    } else {
        EXPECT_EQ(failure, QStringLiteral("[500] Open URL failed"));
        EXPECT_EQ(entry.result, MediaHistoryResult::failed);
        EXPECT_EQ(entry.reason, QStringLiteral("server-error"));
        EXPECT_EQ(desk->events.state()->text, QStringLiteral("Open URL command from Phone failed: Action failed"));
        EXPECT_EQ(phone->settledHistory().value(0).result, MediaHistoryResult::failed);
    }
    EXPECT_EQ(entry.url, QUrl(url).toString());
}

TEST_P(DesktopOpening, AListedFileReachesItsHandlerAsTheFileItself)
{
    // `file` tells the type from the content: plain text, whatever the name says.
    QTemporaryDir media;
    const QString movie = media.filePath(QStringLiteral("It's a \"movie\" #1 100%.mkv"));
    TestDesktop::writeFile(movie, "a text that plays\n");
    desk->setLibrary({media.path()}, {QStringLiteral("mkv")});
    register_({QStringLiteral("text/plain")});

    const RemoteFileList list = runTask(phone->commands.listFiles(desk->asPeer()));
    ASSERT_EQ(list.files.size(), 1);
    const std::optional<QString> failure
        = failureOf(phone->commands.openFile(list.files[0].id, list.files[0].name, desk->asPeer()));

    const MediaHistoryEntry entry = desk->settledHistory().value(0);
    if (GetParam().handler == Handler::opens) {
        EXPECT_EQ(failure, std::nullopt);
        EXPECT_TRUE(test::waitUntil([&] { return !desktop_.received().isEmpty(); }));
        EXPECT_EQ(desktop_.received(), QStringList{QFileInfo(movie).canonicalFilePath()});
        EXPECT_EQ(entry.result, MediaHistoryResult::performed);
    } else {
        EXPECT_EQ(failure, QStringLiteral("[500] Open file failed"));
        EXPECT_EQ(entry.result, MediaHistoryResult::failed);
        EXPECT_EQ(entry.reason, QStringLiteral("server-error"));
        EXPECT_EQ(desk->events.state()->text, QStringLiteral("Open file command from Phone failed: Action failed"));
    }
    EXPECT_EQ(entry.url, list.files[0].name);
}

class NoRemote final : public RemoteCommands
{
public:
    QCoro::Task<void> sendMediaAction(MediaAction, Device) override { co_return; }
    QCoro::Task<void> openUrl(Device, QString) override { co_return; }
    QCoro::Task<void> openFile(QString, QString, Device) override { co_return; }
};

// Repeating from the history an open-URL and an open-file that ran here opens them again
// on this desktop, through the same opener, and records the outcome.
TEST_P(DesktopOpening, ARepeatFromHistoryOpensOnThisDesktopAgain)
{
    QTemporaryDir media;
    const QString movie = media.filePath(QStringLiteral("clip.mkv"));
    TestDesktop::writeFile(movie, "a text that plays\n");
    register_({QStringLiteral("x-scheme-handler/https"), QStringLiteral("text/plain")});
    NoRemote remote;
    MediaIdTable ids;
    test::KeptNotices notices;
    TranslationSettings texts;
    SettingsNotifier settings(*desk->store, texts);
    runTask(settings.addMediaFolder(media.path()));
    runTask(settings.setMediaFileExtensions({QStringLiteral("mkv")}));
    Navigator navigator;
    BackEndMedia here(desk->bridge, launcher, settings, ids, desk->history, ScreenPrompts(navigator, notices, texts));
    const Notifier<Device> thisDevice{Device{}};
    HistoryRepeater repeater(remote, here, thisDevice, notices, texts);

    MediaHistoryEntry url;
    url.command = MediaAction::openUrl;
    url.direction = MediaHistoryDirection::local;
    url.result = MediaHistoryResult::performed;
    url.url = QStringLiteral("https://example.test/again");
    MediaHistoryEntry file = url;
    file.command = MediaAction::openFile;
    file.url = QStringLiteral("clip.mkv");
    file.fileId = mediaFileId(QFileInfo(movie).canonicalFilePath());

    const bool opens = GetParam().handler == Handler::opens;
    for (const MediaHistoryEntry& entry : {url, file}) {
        SCOPED_TRACE(wireName(entry.command).toStdString());
        runTask(repeater.repeatEntry(RepeatTarget{entry, QStringLiteral("This device"), std::nullopt, std::nullopt},
            [] { return true; }));
        const MediaHistoryEntry recorded = desk->settledHistory().value(0);
        EXPECT_EQ(recorded.command, entry.command);
        EXPECT_EQ(recorded.result, opens ? MediaHistoryResult::performed : MediaHistoryResult::failed);
        ASSERT_FALSE(notices.shown.isEmpty());
        EXPECT_EQ(notices.shown.last().second, !opens) << notices.shown.last().first.toStdString();
    }
    if (opens) {
        EXPECT_TRUE(test::waitUntil([&] { return desktop_.received().size() == 2; }));
        EXPECT_EQ(desktop_.received(),
            (QStringList{QStringLiteral("https://example.test/again"), QFileInfo(movie).canonicalFilePath()}));
    }
}

INSTANTIATE_TEST_SUITE_P(Handlers, DesktopOpening,
    ::testing::Values(OpenCase{"opens", Handler::opens}, OpenCase{"none", Handler::none},
        OpenCase{"broken", Handler::broken}),
    test::NamedCase());

// An opener that is still busy when its time is up has not failed: the application it
// started holds it (a browser's first window, say).
TEST(DesktopOpener, StillRunningAfterItsTimeCountsAsOpened)
{
    QTemporaryDir dir;
    const QString opener = dir.filePath(QStringLiteral("slow-open"));
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    TestDesktop::writeFile(opener, "#!/bin/sh\necho $$ > '" + pidFile.toUtf8() + "'\nexec sleep 600\n");
    QFile(opener).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const DesktopOpener slow(QDBusConnection(QStringLiteral("none")), opener, 200ms);
    EXPECT_TRUE(runTask(slow.open(QUrl(QStringLiteral("https://example.test/")))));
    // Left running by the opener; ended here.
    QFile pid(pidFile);
    ASSERT_TRUE(test::waitUntil([&] { return pid.exists() && pid.size() > 0; }));
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    QProcess::execute(QStringLiteral("kill"), {QString::fromUtf8(pid.readAll().trimmed())});

    const DesktopOpener missing(QDBusConnection(QStringLiteral("none")), dir.filePath(QStringLiteral("nothing")), 200ms);
    EXPECT_FALSE(runTask(missing.open(QUrl(QStringLiteral("https://example.test/")))));
}

} // namespace
} // namespace couchwave
