/*
 * Declares the notice record and the service that holds at most one of them for QML. show builds a
 * SnackbarMessage with the next id and emits currentChanged, and every property reads the optional
 * current message, falling back to a neutral value when none is shown. dismiss takes an id as
 * given by currentId, so a caller holding an old id cannot clear a newer notice.
 */
#pragma once

#include "core/notice_kinds.h"
#include "core/state_container.h"
#include "ui/shell/notices.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QQmlEngine;
class QJSEngine;

namespace couchwave {

// Error notices stay 6000 ms and all others 4000 ms; durationMs picks one by type.
inline constexpr int kNoticeDurationMs = 4000;
inline constexpr int kErrorNoticeDurationMs = 6000;

struct SnackbarMessage
{
    int id = 0;
    SnackbarType type = SnackbarType::info;
    QString message;
    SnackbarPosition position = SnackbarPosition::bottom;

    // Only errors carry an icon and the longer duration.
    bool hasIcon() const { return type == SnackbarType::error; }
    int durationMs() const { return type == SnackbarType::error ? kErrorNoticeDurationMs : kNoticeDurationMs; }
    bool operator==(const SnackbarMessage&) const = default;
};

// The one notice on the window's screen (`Snackbar` in QML). A new notice replaces the
// shown one at once; there is no queue.
class SnackbarService : public QObject, public Notices
{
    Q_OBJECT
    Q_PROPERTY(bool shown READ shown NOTIFY currentChanged)
    Q_PROPERTY(int currentId READ currentId NOTIFY currentChanged)
    Q_PROPERTY(QString message READ message NOTIFY currentChanged)
    Q_PROPERTY(bool isError READ isError NOTIFY currentChanged)
    Q_PROPERTY(bool atTop READ atTop NOTIFY currentChanged)
    Q_PROPERTY(int durationMs READ durationMs NOTIFY currentChanged)
public:
    SnackbarService() = default;

    void show(const QString& message, SnackbarPosition position = SnackbarPosition::bottom,
        SnackbarType type = SnackbarType::info) override;
    // Removes the notice only while it is the one with this id.
    Q_INVOKABLE void dismiss(int id);

    const std::optional<SnackbarMessage>& current() const { return m_current; }
    bool shown() const { return m_current.has_value(); }
    // -1 when nothing is shown; issued ids start at 0, so it matches none of them.
    int currentId() const { return m_current ? m_current->id : -1; }
    QString message() const { return m_current ? m_current->message : QString(); }
    bool isError() const { return m_current && m_current->type == SnackbarType::error; }
    bool atTop() const { return m_current && m_current->position == SnackbarPosition::top; }
    int durationMs() const { return m_current ? m_current->durationMs() : 0; }

Q_SIGNALS:
    void currentChanged();

private:
    std::optional<SnackbarMessage> m_current;
    // Grows by one on every show, even when the same text is shown again.
    int m_nextId = 0;
};

std::unique_ptr<SnackbarService> createSnackbarService(StateContainer& container);
// readWindowObjects gets the service through this provider; the factory ignores the container it
// is handed.
inline constexpr Provider<SnackbarService> snackbarProvider{"snackbarProvider", &createSnackbarService};

} // namespace couchwave
