#include "now_playing_reader.h"

#include "support/desktop_harness.h"
#include "support/fake_clock.h"
#include "support/qt_printers.h"
#include "support/run_task.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace couchwave {
namespace {

using test::FakeClock;
using test::runTask;
using test::waitUntil;

// Each launch of these helpers counts itself in the file "launches" beside it.
constexpr auto kCountLaunch = R"(dir=$(dirname "$0")
n=$(cat "$dir/launches" 2>/dev/null || echo 0); n=$((n+1)); echo $n > "$dir/launches"
)";

class NowPlayingReaderTest : public ::testing::Test
{
protected:
    // Writes a helper that runs the shell commands after counting its launch, then idles.
    void useHelper(const QByteArray& commands)
    {
        const QString path = dir.filePath(QStringLiteral("helper"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray("#!/bin/sh\n") + kCountLaunch + commands + "\nexec sleep 1000\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        reader = std::make_unique<NowPlayingReader>(path, clock);
    }

    int launches() const
    {
        QFile file(dir.filePath(QStringLiteral("launches")));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toInt() : 0;
    }

    std::optional<QVariantMap> request() { return runTask(reader->currentState()); }

    // A request whose reading may come after the 0.8 s wait on a busy machine.
    std::optional<QVariantMap> reading()
    {
        if (auto result = request())
            return result;
        waitUntil([&] { return reader->cached(NowPlayingReader::kMaxAgeMs).has_value(); });
        return reader->cached(NowPlayingReader::kMaxAgeMs);
    }

    bool waitForLine()
    {
        QSignalSpy spy(reader.get(), &NowPlayingReader::readingAccepted);
        return spy.wait(5'000);
    }

    QTemporaryDir dir;
    FakeClock clock;
    std::unique_ptr<NowPlayingReader> reader;
};

TEST_F(NowPlayingReaderTest, TheFirstRequestStartsTheHelperAndGetsItsFirstLine)
{
    useHelper(R"(printf '{"launch":%d}\n' "$n")");
    EXPECT_FALSE(reader->isRunning());
    const auto first = reading();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->value(QStringLiteral("launch")), QVariant(1));
    EXPECT_TRUE(reader->isRunning());
    EXPECT_EQ(reader->generation(), 1);
}

TEST_F(NowPlayingReaderTest, OnlyJsonObjectsAreAcceptedLineByLine)
{
    useHelper(R"(printf '{"a":1}\n[1]\nplain text\n\n{"a":2}\n{"a":'; sleep 0.2; printf '3}\n{"a":4')");
    ASSERT_TRUE(reading());
    ASSERT_TRUE(waitUntil([&] {
        const auto reading = reader->cached(NowPlayingReader::kMaxAgeMs);
        return reading && reading->value(QStringLiteral("a")) == 3;
    }));
    // The unfinished last line stays out.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(reader->cached(NowPlayingReader::kMaxAgeMs)->value(QStringLiteral("a")), QVariant(3));
}

TEST_F(NowPlayingReaderTest, ASilentHelperIsReplacedAfterFiveSeconds)
{
    useHelper(R"(printf 'not json\n')");
    EXPECT_FALSE(request()); // waits its 0.8 s for a first line that never comes
    ASSERT_TRUE(waitUntil([&] { return launches() == 1; }));
    const qint64 firstPid = reader->helperPid();

    clock.advance(NowPlayingReader::kSilenceMs);
    reader->monitorTick();
    EXPECT_EQ(reader->generation(), 1); // not more than five seconds yet

    clock.advance(1);
    reader->monitorTick();
    EXPECT_EQ(reader->generation(), 2);
    EXPECT_TRUE(reader->isRunning());
    EXPECT_NE(reader->helperPid(), firstPid);
    EXPECT_TRUE(waitUntil([&] { return launches() == 2; }));
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(firstPid)); }));
}

TEST_F(NowPlayingReaderTest, AHelperThatPrintsIsKept)
{
    useHelper(R"(while :; do printf '{"ok":true}\n'; sleep 0.05; done)");
    ASSERT_TRUE(reading());
    // Twelve seconds of lines and requests: neither rule applies.
    for (int step = 0; step < 3; ++step) {
        clock.advance(4'000);
        ASSERT_TRUE(reading());
        ASSERT_TRUE(waitForLine());
        reader->monitorTick();
    }
    EXPECT_TRUE(reader->isRunning());
    EXPECT_EQ(reader->generation(), 1);
}

TEST_F(NowPlayingReaderTest, NoRequestForTenSecondsStopsTheHelper)
{
    useHelper(R"(while :; do printf '{"ok":true}\n'; sleep 0.05; done)");
    ASSERT_TRUE(reading());
    const qint64 pid = reader->helperPid();

    // A fresh line after each move of the clock keeps the silence rule out of play.
    clock.advance(NowPlayingReader::kIdleMs);
    ASSERT_TRUE(waitForLine());
    reader->monitorTick();
    EXPECT_TRUE(reader->isRunning());
    EXPECT_EQ(reader->generation(), 1);

    clock.advance(1);
    ASSERT_TRUE(waitForLine());
    reader->monitorTick();
    EXPECT_FALSE(reader->isRunning());
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }));
    // The cache outlives the helper.
    EXPECT_TRUE(reader->cached(NowPlayingReader::kMaxAgeMs));
}

TEST_F(NowPlayingReaderTest, AReadingServesForFifteenSecondsAfterTheHelperStopped)
{
    useHelper(R"(printf '{"launch":%d}\n' "$n")");
    ASSERT_EQ(reading().value_or(QVariantMap()).value(QStringLiteral("launch")), QVariant(1));

    clock.advance(NowPlayingReader::kIdleMs + 1);
    reader->monitorTick();
    ASSERT_FALSE(reader->isRunning());

    // 12 s later: the old reading comes at once, while a new helper starts behind it.
    clock.advance(2'000);
    EXPECT_EQ(request().value_or(QVariantMap()).value(QStringLiteral("launch")), QVariant(1));
    EXPECT_TRUE(reader->isRunning());
    EXPECT_EQ(reader->generation(), 2);
    ASSERT_TRUE(waitUntil([&] { return reader->cached(0).has_value(); }));

    // 20 s after the last stored reading, with the helper stopped again: the request waits
    // for the next helper's first line.
    clock.advance(NowPlayingReader::kIdleMs + 1);
    reader->monitorTick();
    ASSERT_FALSE(reader->isRunning());
    clock.advance(20'000 - NowPlayingReader::kIdleMs - 1);
    EXPECT_EQ(reading().value_or(QVariantMap()).value(QStringLiteral("launch")), QVariant(3));
}

TEST_F(NowPlayingReaderTest, AMissingHelperGivesNothingAndIsTriedOnEveryRequest)
{
    reader = std::make_unique<NowPlayingReader>(dir.filePath(QStringLiteral("absent")), clock);
    EXPECT_FALSE(request());
    EXPECT_FALSE(reader->isRunning());
    EXPECT_FALSE(request());
    EXPECT_EQ(reader->generation(), 2);
}

TEST_F(NowPlayingReaderTest, TheHelperEndsWithTheReader)
{
    useHelper(R"(printf '{"ok":true}\n')");
    ASSERT_TRUE(reading());
    const qint64 pid = reader->helperPid();
    ASSERT_GT(pid, 0);
    reader.reset();
    EXPECT_TRUE(waitUntil([&] { return !QFile::exists(QStringLiteral("/proc/%1").arg(pid)); }));
}

} // namespace
} // namespace couchwave
