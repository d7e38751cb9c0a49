/*
 * Checks the English wording that follows each media action, once for a remote target called
 * "Desk" and once for this device, and the short URL form that this wording uses. Both tables are
 * walked row by row, and each row is traced so that a failure names its input.
 */
#include "ui/media/remote_panel_rules.h"

#include "i18n/translation_table.h"

#include <gtest/gtest.h>

namespace couchwave {
namespace {

// Builds the translations from the English table, so the expected strings below match them word
// for word.
Translations english()
{
    return Translations(AppLocale::en, englishTable());
}

TEST(ResultTexts, EachActionNamesItsResultForARemoteTargetAndForThisDevice)
{
    using P = MediaHistoryPlaybackState;
    // One row holds the arguments given to both result functions. The text expected when the
    // target is named "Desk" is in the remote field, and the text for this device is in the local
    // field.
    struct Case
    {
        ResultTextArgs args;
        const char* remote;
        const char* local;
    };
    const QString url = QStringLiteral("https://www.example.com/watch/");
    // The play/pause rows show that the text follows the playback state given: playing gives
    // "Play", paused or stopped gives "Pause", and no state gives "Play / Pause". For mute, true
    // or no value gives "Mute" and false gives "Unmute". When the URL or file is missing, the
    // action's own label takes its place, and a URL is shortened the way displayUrl does it.
    const std::vector<Case> cases{
        {{MediaAction::previous}, "Previous track command sent to Desk", "Previous sent successfully"},
        {{MediaAction::playPause, {}, {}, P::playing}, "Play command sent to Desk", "Play sent successfully"},
        {{MediaAction::playPause, {}, {}, P::paused}, "Pause command sent to Desk", "Pause sent successfully"},
        {{MediaAction::playPause, {}, {}, P::stopped}, "Pause command sent to Desk", "Pause sent successfully"},
        {{MediaAction::playPause}, "Play / Pause command sent to Desk", "Play / Pause sent successfully"},
        {{MediaAction::next}, "Next track command sent to Desk", "Next sent successfully"},
        {{MediaAction::volumeDown}, "Volume down command sent to Desk", "Volume down sent successfully"},
        {{MediaAction::mute, {}, {}, {}, true}, "Mute command sent to Desk", "Mute sent successfully"},
        {{MediaAction::mute}, "Mute command sent to Desk", "Mute sent successfully"},
        {{MediaAction::mute, {}, {}, {}, false}, "Unmute command sent to Desk", "Unmute sent successfully"},
        {{MediaAction::volumeUp}, "Volume up command sent to Desk", "Volume up sent successfully"},
        {{MediaAction::openUrl, url}, "Opened example.com/watch on Desk", "Opened example.com/watch"},
        {{MediaAction::openUrl}, "Opened Open URL on Desk", "Opened Open URL"},
        {{MediaAction::openFile, {}, QStringLiteral("a.mkv")}, "Opened \"a.mkv\" on Desk", "Opened \"a.mkv\""},
        {{MediaAction::openFile}, "Opened \"Open file\" on Desk", "Opened \"Open file\""},
        {{MediaAction::fullScreen}, "Full screen command sent to Desk", "Full screen sent successfully"},
    };
    const Translations en = english();
    for (const Case& c : cases) {
        // The remote text labels the trace, but it is not unique: the two "Pause" rows and the two
        // "Mute" rows share theirs.
        SCOPED_TRACE(c.remote);
        EXPECT_EQ(outgoingResultText(en, c.args, QStringLiteral("Desk")), QString::fromUtf8(c.remote));
        EXPECT_EQ(localResultText(en, c.args), QString::fromUtf8(c.local));
    }
}

TEST(DisplayUrl, DropsTheSchemeWwwAndOneTrailingSlash)
{
    const std::vector<std::pair<const char*, const char*>> cases{
        {"https://www.example.com/", "example.com"},
        {"HTTP://WWW.Example.com/a/", "Example.com/a"},
        {"http://example.com//", "example.com/"},
        {"ftp://example.com/", "ftp://example.com"},
        {"www.example.com", "example.com"},
        {"https://x/", "x"},
        {"https://", "https://"},
        {"https://www./", "/"},
        {"/", "/"},
        {"", ""},
    };
    for (const auto& [given, shown] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(displayUrl(QString::fromLatin1(given)), QString::fromLatin1(shown));
    }
}

} // namespace
} // namespace couchwave
