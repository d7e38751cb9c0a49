#pragma once

#include <QList>
#include <QMarginsF>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QWindow>

#include <functional>
#include <optional>

namespace couchwave {

// What the shell asks of the window manager and of the displays. Calls that can fail
// return false; the shell logs and goes on.
class ShellWindow
{
public:
    virtual ~ShellWindow() = default;

    // Shown, un-minimized, raised and activated (asked for: the window system answers later).
    virtual bool show() = 0;
    virtual bool hide() = 0;
    virtual bool minimize() = 0;
    // Visible, not minimized and the active window, or shown and activated by show() with
    // no answer from the window system yet.
    virtual bool isInFront() const = 0;
    // False where the window manager neither tells nor takes positions (Wayland).
    virtual bool positionsKnown() const = 0;
    virtual QPointF position() const = 0;
    virtual QSizeF size() const = 0;
    virtual void setMinimumSize(const QSizeF& size) = 0;
    virtual void resize(const QSizeF& size) = 0;
    virtual void setPosition(const QPointF& position) = 0;
    // Centres the window on the display under the pointer, else the primary display.
    virtual void centre() = 0;
    // The window manager's frame around the window (none until it has framed it), and the
    // visible frame of the display the window is on.
    virtual QMarginsF frameMargins() const = 0;
    virtual QRectF currentVisibleFrame() const = 0;

    // The visible frames of all displays, and the primary display's visible size.
    virtual QList<QRectF> visibleFrames() const = 0;
    virtual QSizeF primaryVisibleSize() const = 0;
};

// A QWindow as the shell sees it. It keeps the window manager's close button from closing
// the window and reports moves, resizes and close requests instead. The window may come and
// go: while there is none, the shell's placement is kept and given to the next one, and
// show() asks the window source for one.
class QtShellWindow final : public QObject, public ShellWindow
{
    Q_OBJECT
public:
    using WindowSource = std::function<QWindow*()>;

    explicit QtShellWindow(QWindow& window, QObject* parent = nullptr);
    // With no window yet: `source` makes one when it is to be shown.
    explicit QtShellWindow(WindowSource source, QObject* parent = nullptr);
    ~QtShellWindow() override;

    // The window from now on (none when it goes); it takes the place and size kept.
    void setWindow(QWindow* window);

    bool show() override;
    bool hide() override;
    bool minimize() override;
    bool isInFront() const override;
    bool positionsKnown() const override;
    QPointF position() const override;
    QSizeF size() const override;
    void setMinimumSize(const QSizeF& size) override;
    void resize(const QSizeF& size) override;
    void setPosition(const QPointF& position) override;
    void centre() override;
    QMarginsF frameMargins() const override;
    QRectF currentVisibleFrame() const override;
    QList<QRectF> visibleFrames() const override;
    QSizeF primaryVisibleSize() const override;

    QWindow* window() const { return m_window; }

Q_SIGNALS:
    void moved();
    void resized();
    void closeRequested();
    // The window manager has put its frame around the window for the first time.
    void framed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the shell asked of the window, for the next one.
    struct Placement
    {
        QSize minimumSize;
        std::optional<QSize> size;
        std::optional<QPoint> position;
        bool centred = false;
    };

    void keepPlacement();

    QPointer<QWindow> m_window;
    WindowSource m_source;
    Placement m_placement;
    QList<QMetaObject::Connection> m_connections;
    bool m_framed = false;
    // From show() until the window becomes active, or is hidden or minimized. The window
    // manager activates the window at once, but the application hears of it only when it
    // gets to the focus event; a busy one may get to a second tray click first, which must
    // hide the window the user sees in front. (An activation the window manager refuses
    // leaves this set: the next click then hides the window rather than raising it.)
    bool m_activationAsked = false;
};

} // namespace couchwave
