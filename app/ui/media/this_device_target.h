#pragma once

#include "ui/media/remote_target.h"

#include <memory>

namespace couchwave {

class ThisDeviceMedia;
class TranslationSettings;

// This device, through its media back end: every action is allowed, it is always there, and
// each command leaves a local entry in the history, also when the panel closed while it ran.
class ThisDeviceTarget final : public RemoteTarget
{
public:
    // `texts` must outlive the target.
    ThisDeviceTarget(FavoriteDevice favorite, Device device, std::shared_ptr<ThisDeviceMedia> media,
        const TranslationSettings& texts);

    FavoriteDevice record() const override { return m_favorite; }
    std::optional<Device> device(const FavoriteDevice&) const override { return m_device; }
    bool allows(const FavoriteDevice&, MediaAction) const override { return true; }
    QCoro::Task<MediaStateResult> readState(Device device) override;
    void sighted(const Device&) override {}
    QCoro::Task<void> recheck(Device device) override;
    QCoro::Task<void> perform(MediaAction action, Device device,
        std::optional<MediaHistoryPlaybackState> expectedPlayback, std::optional<bool> expectedMute) override;
    QCoro::Task<void> openUrl(Device device, QUrl url) override;
    QCoro::Task<MediaFileListDto> listFiles(Device device) override;
    QCoro::Task<void> openFile(Device device, MediaFileDto file) override;
    QCoro::Task<bool> explainFailure(NativeMediaException error) override;
    QString resultText(const Translations& texts, const ResultTextArgs& args, const QString& name) const override;
    std::optional<QString> browserName(const QString&) const override { return std::nullopt; }

private:
    FavoriteDevice m_favorite;
    Device m_device;
    std::shared_ptr<ThisDeviceMedia> m_media;
    const TranslationSettings& m_texts;
};

} // namespace couchwave
