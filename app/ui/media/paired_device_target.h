#pragma once

#include "ui/media/remote_target.h"

namespace couchwave {

class CommandClient;
class FavoriteDevicesNotifier;
class NearbyDevicesNotifier;

// A paired device, through the command client and the nearby list, which must outlive the
// target. Its record and device are looked up by the fingerprint, in lower case.
class PairedDeviceTarget final : public RemoteTarget
{
public:
    PairedDeviceTarget(FavoriteDevice favorite, const FavoriteDevicesNotifier& favorites,
        NearbyDevicesNotifier& nearby, CommandClient& commands);

    FavoriteDevice record() const override;
    std::optional<Device> device(const FavoriteDevice& record) const override;
    QCoro::Task<MediaStateResult> readState(Device device) override;
    void sighted(const Device& device) override;
    QCoro::Task<void> recheck(Device device) override;
    QCoro::Task<void> perform(MediaAction action, Device device,
        std::optional<MediaHistoryPlaybackState> expectedPlayback, std::optional<bool> expectedMute) override;
    QCoro::Task<void> openUrl(Device device, QUrl url) override;
    QCoro::Task<MediaFileListDto> listFiles(Device device) override;
    QCoro::Task<void> openFile(Device device, MediaFileDto file) override;
    QCoro::Task<bool> explainFailure(NativeMediaException error) override;
    QString resultText(const Translations& texts, const ResultTextArgs& args, const QString& name) const override;
    std::optional<QString> browserName(const QString& name) const override;

private:
    FavoriteDevice m_favorite;
    const FavoriteDevicesNotifier& m_favorites;
    NearbyDevicesNotifier& m_nearby;
    CommandClient& m_commands;
};

} // namespace couchwave
