/*
 * Implements PairingSurface through ScreenPrompts. Confirmation goes to a sheet, notices go to the
 * bottom of the screen, and re-probing goes to the optional refresh callback.
 */
#include "ui/devices/app_pairing_surface.h"

#include "i18n/translation_settings.h"
#include "ui/shell/screen_prompts.h"

namespace couchwave {

QCoro::Task<bool> AppPairingSurface::confirmPairing(Device device)
{
    // The texts are read once, in the language that is current when the sheet opens.
    const Translations texts = m_screens.texts().currentTranslations();
    auto asked = m_screens.askInSheet(texts.pairing().confirm(device.alias), texts.pairing().sendRequestHint(),
        texts.pairing().sendRequest());
    const std::optional<bool> answer = co_await asked;
    // With no window to ask in, the request goes out as asked for.
    co_return answer.value_or(true);
}

void AppPairingSurface::showNotice(QString text, bool isError)
{
    m_screens.showBottomNotice(text, isError);
}

QCoro::Task<bool> AppPairingSurface::refreshNearbyDevice(Device device)
{
    if (!m_refresh)
        co_return false;
    // The callback's bool answer is passed through unchanged.
    auto refreshed = m_refresh(std::move(device));
    co_return co_await refreshed;
}

} // namespace couchwave
