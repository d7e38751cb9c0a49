#pragma once

#include "protocol/pairing_decision.h"
#include "ui/devices/pairing_request_model.h"

#include <functional>
#include <memory>

namespace couchwave {

class Navigator;

// Brings the pairing page up through the navigator for each request the pair route holds,
// and answers false as soon as the page closes without an approval (Decline, back, Escape,
// the window or the application going). A request withdrawn while its page is open (the
// requester hung up) closes the page with a notice and answers nothing; withdrawals by one
// requester in a row leave one notice. Without a window showing the navigator the request
// waits, as the route allows.
class AppPairingDecision final : public PairingDecision
{
public:
    // `showWindow` shows and raises the window the page is on.
    AppPairingDecision(Navigator& navigator, PairingRequestModel::Save save, Notices& notices,
        const TranslationSettings& texts, PermissionEditorSystem system, std::function<void()> showWindow = {});

    QCoro::Task<void> decide(PairingRequest request) override;

private:
    Navigator& m_navigator;
    PairingRequestModel::Save m_save;
    Notices& m_notices;
    const TranslationSettings& m_texts;
    PermissionEditorSystem m_system;
    std::function<void()> m_showWindow;
    // The requester whose withdrawal the last notice told of, until a request is answered;
    // shared with the pages' watches, which may outlive a decision.
    std::shared_ptr<QString> m_lastWithdrawn = std::make_shared<QString>();
};

} // namespace couchwave
