/*
 * Checks that repeating a history entry to a peer that never answers gives up within the command
 * client's time limits. Two paired DeviceCores stand for the phone and the desk. The desk's peer
 * record is pointed at a HungPeer's port, and the repeat built by HistoryRepeater goes out through
 * the phone's CommandClient, wrapped as remote commands. The test then checks the elapsed time,
 * the single kept notice and the phone's settled history.
 */
#include "protocol/command_client.h"
#include "ui/history/history_repeat.h"
#include "ui/media/this_device_media.h"

#include "support/device_core.h"
#include "support/hung_peer.h"
#include "support/kept_notices.h"
#include "support/run_task.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace couchwave {
namespace {

using namespace std::chrono_literals;

// This device's media, which a repeat to another device never uses.
class UnusedMedia final : public ThisDeviceMedia
{
public:
    // Every override returns a default, empty or false value and records nothing.
    QCoro::Task<MediaState> state() override { co_return MediaState{}; }
    QCoro::Task<ActionOutcome> predictOutcome(MediaAction) override { co_return ActionOutcome{}; }
    QCoro::Task<void> perform(MediaAction) override { co_return; }
    QCoro::Task<bool> launchUrl(QUrl) override { co_return false; }
    QCoro::Task<MediaFileListDto> scan() override { co_return MediaFileListDto{}; }
    std::optional<QString> resolve(const QString&) override { return std::nullopt; }
    QCoro::Task<bool> openFile(QString) override { co_return false; }
    QCoro::Task<bool> explainFailure(NativeMediaException) override { co_return false; }
    void record(MediaHistoryEntry) override {}
};

// A repeat to a device that took the connection and then hung (stopped, say) ends within
// the command's limit with a notice and a failed entry, as any command does.
TEST(HistoryRepeatLimit, ARepeatToAHungDeviceFailsWithinTheLimit)
{
    test::DeviceCore desk{QStringLiteral("alpha"), QStringLiteral("Desk")};
    test::DeviceCore phone{QStringLiteral("beta"), QStringLiteral("Phone")};
    phone.pairWith(desk);
    desk.pairWith(phone);
    const test::HungPeer hung;
    ASSERT_TRUE(hung.isListening());
    Device target = desk.asPeer();
    // The target keeps the rest of the desk's peer record; only its port now leads to the hung
    // peer, which accepts the connection.
    target.port = hung.port();

    CommandClient client(phone.favorites, phone.history, phone.networkLog, phone.clients, phone.thisDevice,
        phone.surface, phone.texts, phone.clock, CommandClientLimits{300ms, 300ms});
    CommandClientCommands remote(client);
    UnusedMedia media;
    test::KeptNotices notices;
    const Notifier<Device> thisDevice{Device{}};
    HistoryRepeater repeater(remote, media, thisDevice, notices, phone.texts);

    MediaHistoryEntry entry;
    entry.command = MediaAction::playPause;
    entry.direction = MediaHistoryDirection::outgoing;
    entry.result = MediaHistoryResult::performed;
    QElapsedTimer took;
    took.start();
    test::runTask(repeater.repeatEntry(RepeatTarget{entry, QStringLiteral("Desk"), phone.recordOf(desk), target},
        [] { return true; }));
    EXPECT_LT(took.elapsed(), 3'000);
    ASSERT_EQ(notices.shown.size(), 1);
    // The notice's second value must be true; if it is not, the notice text is printed with the
    // failure.
    EXPECT_TRUE(notices.shown.first().second) << notices.shown.first().first.toStdString();
    ASSERT_EQ(phone.settledHistory().size(), 1);
    // The repeat is settled as one entry with the same command and a failed result.
    EXPECT_EQ(phone.settledHistory()[0].result, MediaHistoryResult::failed);
    EXPECT_EQ(phone.settledHistory()[0].command, MediaAction::playPause);
}

} // namespace
} // namespace couchwave
