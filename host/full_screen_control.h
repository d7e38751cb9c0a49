#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>

#include <optional>

namespace couchwave {

// The application in front, as the desktop names it.
struct FrontmostApp
{
    QString appId;      // X11: the WM_CLASS class, e.g. "vlc", "firefox"
    QString name;       // X11: the WM_CLASS instance
    qint64 pid = 0;     // 0 when the window does not tell
    quint64 window = 0; // the desktop's handle of its focused window, 0 when none

    bool operator==(const FrontmostApp&) const = default;
};

// One screen: its whole frame and the part that panels and docks leave free.
struct ScreenArea
{
    QRectF frame;
    QRectF visibleFrame;
};

// What full-screen control reads from and presses on the desktop. The Linux side
// works through EWMH on X11 and MPRIS; tests use a scripted fake.
class FullScreenDesktop
{
public:
    virtual ~FullScreenDesktop() = default;

    virtual std::optional<FrontmostApp> frontmostApplication() = 0;
    // The desktop may not tell; then the answer is false.
    virtual bool focusedElementIsTextInput(const FrontmostApp& app) = 0;
    virtual std::optional<QRectF> focusedWindowFrame(const FrontmostApp& app) = 0;
    // Whether the window manager holds the focused window in its full-screen state.
    virtual bool focusedWindowIsFullScreen(const FrontmostApp& app) = 0;
    virtual QList<ScreenArea> screens() = 0;

    // The bare F key, the full-screen key of most players and of web video.
    virtual bool sendBareF(const FrontmostApp& app) = 0;
    // The desktop's own full-screen toggle for the frontmost window: none when it was sent,
    // else the reason (one of FullScreenControl's texts).
    virtual const char* sendFullScreenShortcut(const std::optional<FrontmostApp>& app) = 0;
    // The player's own full-screen switch (MPRIS); none when the player offers none.
    virtual QCoro::Task<std::optional<bool>> togglePlayerFullScreen(const FrontmostApp& app) = 0;
};

// Whether all four edges agree within the tolerance.
bool rectsNearlyEqual(const QRectF& a, const QRectF& b, double tolerance);

// A window is full-screen-like when the window manager says so, or when it covers a whole
// screen beyond that screen's usable area (a merely maximized window is not).
bool isFullScreenLike(bool fullScreenState, const std::optional<QRectF>& frame,
                      const QList<ScreenArea>& screens);

bool isBrowserApp(const FrontmostApp& app);
bool isFPlayerApp(const FrontmostApp& app);

// Toggles full screen in whatever is in front: the player's own switch or F for players,
// F with a check of the window and the desktop's toggle as fallback for browsers, the
// desktop's toggle for everything else. Toggles run one at a time.
class FullScreenControl final : public QObject
{
    Q_OBJECT

public:
    static constexpr auto kNoWindow = "No window is in front to make full screen";
    static constexpr auto kRefused = "The window manager refused full screen for the window in front";
    static constexpr auto kCannotGrow = "The window in front cannot grow to full screen";
    static constexpr auto kKeyNotSent = "The full-screen key could not be sent to the window in front";
    static constexpr auto kPlayerRefused = "The media player refused full screen";

    explicit FullScreenControl(FullScreenDesktop& desktop, QObject* parent = nullptr);

    // Returns when a key or toggle was sent; it does not promise the application obeyed.
    // Throws MediaActionError with the reason when nothing could be sent.
    QCoro::Task<void> toggle();

Q_SIGNALS:
    void idle();

private:
    // None when sent, else the reason.
    QCoro::Task<const char*> dispatch();
    QCoro::Task<const char*> toggleBrowser(FrontmostApp app);
    const char* sendBareF(const FrontmostApp& app);
    bool fullScreenLike(const FrontmostApp& app);

    FullScreenDesktop& m_desktop;
    bool m_busy = false;
};

} // namespace couchwave
