/*
 * Acts as another X client on a test display, keeping the Xlib connection behind a void pointer
 * that dpy() casts back. Each request is flushed, or synced where it must be finished, so the
 * server and window manager see it before a test starts waiting. Read-backs go through
 * listProperty() on EWMH properties of the root window or a client window. Key presses are queued
 * by the event mask set in createWindow(), gathered by drainEvents() into m_keys per window, and
 * returned by keysPressed() after a round trip. Every method but isOpen() uses the connection
 * unchecked, so callers test isOpen() first.
 */
#include "support/x11_test_client.h"

#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace couchwave::test {

namespace {

// The header stores the Display* as void* so it does not need Xlib.
Display* dpy(void* display)
{
    return static_cast<Display*>(display);
}

// Returning 0 lets Xlib carry on instead of running its default handler, which exits the process.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

// The EWMH request form: a client message about `window`, sent to the root window with the
// substructure masks the window manager listens on; format 32 means data.l carries three longs.
void sendToRoot(Display* display, Window window, const char* type, long a, long b, long c)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, type, False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = a;
    event.xclient.data.l[1] = b;
    event.xclient.data.l[2] = c;
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(display);
}

// The 32-bit items (atoms, windows) of a window's property, at most `limit` of them; none
// when it is not set.
QList<unsigned long> listProperty(Display* display, Window window, const char* name, Atom kind, long limit)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    QList<unsigned long> items;
    // Reads from offset 0, up to limit 32-bit units, without deleting, and asks for type `kind`
    // only.
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, limit, False, kind, &type, &format,
            &count, &remaining, &data)
            == Success
        && data) {
        // Xlib returns format-32 items as C longs, hence unsigned long rather than 32-bit values.
        const auto* values = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i)
            items.append(values[i]);
    }
    // Freed whenever Xlib handed back data, whatever the call's result.
    if (data)
        XFree(data);
    return items;
}

} // namespace

// A failed connection leaves m_display null, and isOpen() reports that.
X11TestClient::X11TestClient(const QString& display)
    : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
{
    if (m_display)
        XSetErrorHandler(ignoreError); // a test window may be gone before it is read
}

X11TestClient::~X11TestClient()
{
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

quint64 X11TestClient::createWindow(const QString& instance, const QString& className, qint64 pid,
                                    const QRect& geometry)
{
    Display* display = dpy(m_display);
    // Border width 0, and border and background pixel 0.
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), geometry.x(),
                                              geometry.y(), unsigned(geometry.width()),
                                              unsigned(geometry.height()), 0, 0, 0);
    // KeyPress feeds keysPressed(); structure and focus events also queue up, and drainEvents()
    // throws them away.
    XSelectInput(display, window, KeyPressMask | StructureNotifyMask | FocusChangeMask);
    QByteArray name = instance.toLocal8Bit();
    QByteArray klass = className.toLocal8Bit();
    // XClassHint points into these byte arrays, so they must live until XSetClassHint returns.
    XClassHint hint{name.data(), klass.data()};
    XSetClassHint(display, window, &hint);
    XStoreName(display, window, klass.constData());
    XSizeHints size{};
    // USPosition and USSize mark the geometry as chosen by the user, which the window manager is
    // asked to honour.
    size.flags = USPosition | USSize;
    size.x = geometry.x();
    size.y = geometry.y();
    size.width = geometry.width();
    size.height = geometry.height();
    XSetWMNormalHints(display, window, &size);
    XWMHints hints{};
    // Tells the window manager that the window accepts keyboard focus.
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    // A pid of 0 or below leaves _NET_WM_PID unset, as the session's probe window does.
    if (pid > 0) {
        const unsigned long value = static_cast<unsigned long>(pid);
        XChangeProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
    }
    XFlush(display);
    return window;
}

void X11TestClient::map(quint64 window)
{
    // Raises the window as well as mapping it.
    XMapRaised(dpy(m_display), window);
    XFlush(dpy(m_display));
}

void X11TestClient::unmap(quint64 window)
{
    Display* display = dpy(m_display);
    // Unmaps the window and tells the root window, so the window manager withdraws it rather than
    // keeping it as a client.
    XWithdrawWindow(display, window, DefaultScreen(display));
    XFlush(display);
}

void X11TestClient::destroy(quint64 window)
{
    XDestroyWindow(dpy(m_display), window);
    // Synced rather than flushed, so the window is gone once this returns; errors about a window
    // already gone land in ignoreError.
    XSync(dpy(m_display), False);
}

void X11TestClient::setTransientFor(quint64 window, quint64 parent)
{
    XSetTransientForHint(dpy(m_display), window, parent);
    XFlush(dpy(m_display));
}

void X11TestClient::setFixedSize(quint64 window, const QSize& size)
{
    XSizeHints hints{};
    hints.flags = PMinSize | PMaxSize;
    // Equal minimum and maximum pin the size.
    hints.min_width = hints.max_width = size.width();
    hints.min_height = hints.max_height = size.height();
    XSetWMNormalHints(dpy(m_display), window, &hints);
    XFlush(dpy(m_display));
}

void X11TestClient::activate(quint64 window)
{
    // The 2 marks the source as a pager, and the last 0 says no window of the requester is active.
    sendToRoot(dpy(m_display), window, "_NET_ACTIVE_WINDOW", 2, CurrentTime, 0);
}

void X11TestClient::iconify(quint64 window)
{
    Display* display = dpy(m_display);
    // Sends the iconify request to the root window, where the window manager acts on it.
    XIconifyWindow(display, window, DefaultScreen(display));
    XFlush(display);
}

quint64 X11TestClient::activeWindow()
{
    Display* display = dpy(m_display);
    const QList<unsigned long> active =
        listProperty(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW, 1);
    // 0 while the window manager has not set the property.
    return active.size() == 1 ? active.constFirst() : 0;
}

QStringList X11TestClient::netWmState(quint64 window)
{
    Display* display = dpy(m_display);
    QStringList names;
    // Up to 64 state atoms, each turned into its name.
    for (const unsigned long atom : listProperty(display, window, "_NET_WM_STATE", XA_ATOM, 64)) {
        char* atomName = XGetAtomName(display, atom);
        if (atomName) {
            names << QString::fromLatin1(atomName);
            XFree(atomName);
        }
    }
    return names;
}

bool X11TestClient::isManaged(quint64 window)
{
    Display* display = dpy(m_display);
    XWindowAttributes attributes{};
    // A failed query, for instance on a destroyed window, counts as unmanaged.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    // Looks at up to 1024 client entries.
    return listProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST", XA_WINDOW, 1024).contains(window);
}

void X11TestClient::drainEvents()
{
    Display* display = dpy(m_display);
    // Handles only events already queued and never blocks.
    while (XPending(display) > 0) {
        XEvent event{};
        XNextEvent(display, &event);
        if (event.type != KeyPress)
            continue;
        // Index 0 is the unshifted keysym, so F reads as "f".
        const KeySym keysym = XLookupKeysym(&event.xkey, 0);
        const char* name = XKeysymToString(keysym);
        // A keysym without a name is recorded as "?".
        m_keys[event.xkey.window] << QString::fromLatin1(name ? name : "?");
    }
}

QStringList X11TestClient::keysPressed(quint64 window)
{
    // The round trip brings every event the server has sent into the local queue before it is
    // drained.
    XSync(dpy(m_display), False);
    drainEvents();
    // Empty for a window with no recorded presses.
    return m_keys.value(window);
}

bool X11TestClient::waitFor(const std::function<bool()>& condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

} // namespace couchwave::test
