#include "x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace couchwave {

namespace {

Display* dpy(void* display)
{
    return static_cast<Display*>(display);
}

int g_errorCount = 0;

int countError(Display*, XErrorEvent*)
{
    ++g_errorCount;
    return 0;
}

// Collects the errors of the requests made while it lives, instead of exiting.
class ErrorTrap
{
public:
    explicit ErrorTrap(Display* display)
        : m_display(display)
        , m_before(g_errorCount)
        , m_previous(XSetErrorHandler(countError))
    {
    }
    ~ErrorTrap()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

    bool failed() const
    {
        XSync(m_display, False);
        return g_errorCount != m_before;
    }

private:
    Display* m_display;
    int m_before;
    XErrorHandler m_previous;
};

} // namespace

std::unique_ptr<X11Connection> X11Connection::open(const QString& displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    Display* display = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (!display)
        return nullptr;
    return std::unique_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(void* display)
    : m_display(display)
{
}

X11Connection::~X11Connection()
{
    XCloseDisplay(dpy(m_display));
}

XWindowId X11Connection::root() const
{
    return DefaultRootWindow(dpy(m_display));
}

quint64 X11Connection::atom(const char* name) const
{
    return XInternAtom(dpy(m_display), name, False);
}

std::optional<QList<quint64>> X11Connection::listProperty(XWindowId window, const char* name,
                                                          const char* type) const
{
    constexpr long kMaxItems = 4096;
    Display* display = dpy(m_display);
    ErrorTrap trap(display);
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, window, atom(name), 0, kMaxItems, False,
                                          atom(type), &actualType, &format, &count, &remaining,
                                          &data);
    if (status != Success || trap.failed() || actualType != atom(type) || format != 32) {
        if (data)
            XFree(data);
        return std::nullopt;
    }
    QList<quint64> items;
    const auto* values = reinterpret_cast<const unsigned long*>(data); // format 32 comes as long
    for (unsigned long i = 0; i < count; ++i)
        items << values[i];
    XFree(data);
    return items;
}

std::optional<std::pair<QString, QString>> X11Connection::wmClass(XWindowId window) const
{
    Display* display = dpy(m_display);
    ErrorTrap trap(display);
    XClassHint hint{nullptr, nullptr};
    if (!XGetClassHint(display, window, &hint) || trap.failed())
        return std::nullopt;
    std::pair<QString, QString> result{QString::fromLocal8Bit(hint.res_name),
                                       QString::fromLocal8Bit(hint.res_class)};
    XFree(hint.res_name);
    XFree(hint.res_class);
    return result;
}

std::optional<qint64> X11Connection::pid(XWindowId window) const
{
    const auto values = listProperty(window, "_NET_WM_PID", "CARDINAL");
    if (!values || values->isEmpty())
        return std::nullopt;
    return qint64(values->first());
}

QList<QString> X11Connection::netWmState(XWindowId window) const
{
    QList<QString> names;
    const auto atoms = listProperty(window, "_NET_WM_STATE", "ATOM");
    if (!atoms)
        return names;
    for (const quint64 value : *atoms) {
        char* name = XGetAtomName(dpy(m_display), value);
        if (name) {
            names << QString::fromLatin1(name);
            XFree(name);
        }
    }
    return names;
}

bool X11Connection::hasNetWmState(XWindowId window, const char* state) const
{
    const auto atoms = listProperty(window, "_NET_WM_STATE", "ATOM");
    return atoms && atoms->contains(atom(state));
}

std::optional<QRect> X11Connection::frameGeometry(XWindowId window) const
{
    Display* display = dpy(m_display);
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(display, window, root(), 0, 0, &x, &y, &child) || trap.failed())
        return std::nullopt;
    QRect frame(x, y, attributes.width, attributes.height);
    const auto extents = listProperty(window, "_NET_FRAME_EXTENTS", "CARDINAL");
    if (extents && extents->size() == 4) // left, right, top, bottom
        frame.adjust(-int(extents->at(0)), -int(extents->at(2)), int(extents->at(1)),
                     int(extents->at(3)));
    return frame;
}

bool X11Connection::isViewable(XWindowId window) const
{
    Display* display = dpy(m_display);
    ErrorTrap trap(display);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) && !trap.failed()
        && attributes.map_state == IsViewable;
}

QList<QRect> X11Connection::monitors() const
{
    Display* display = dpy(m_display);
    QList<QRect> rects;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XRRQueryExtension(display, &eventBase, &errorBase)
        && XRRQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 5))) {
        ErrorTrap trap(display);
        int count = 0;
        XRRMonitorInfo* infos = XRRGetMonitors(display, root(), True, &count);
        for (int i = 0; infos && i < count; ++i)
            rects << QRect(infos[i].x, infos[i].y, infos[i].width, infos[i].height);
        if (infos)
            XRRFreeMonitors(infos);
    }
    if (rects.isEmpty()) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, root(), &attributes))
            rects << QRect(0, 0, attributes.width, attributes.height);
    }
    return rects;
}

std::optional<QRect> X11Connection::workArea() const
{
    const auto areas = listProperty(root(), "_NET_WORKAREA", "CARDINAL");
    if (!areas || areas->size() < 4)
        return std::nullopt;
    const auto current = listProperty(root(), "_NET_CURRENT_DESKTOP", "CARDINAL");
    qsizetype desktop = current && !current->isEmpty() ? qsizetype(current->first()) : 0;
    if ((desktop + 1) * 4 > areas->size())
        desktop = 0;
    const qsizetype at = desktop * 4;
    return QRect(int(areas->at(at)), int(areas->at(at + 1)), int(areas->at(at + 2)),
                 int(areas->at(at + 3)));
}

bool X11Connection::sendToWindowManager(XWindowId window, const char* type,
                                        std::array<long, 5> data) const
{
    Display* display = dpy(m_display);
    ErrorTrap trap(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[std::size_t(i)];
    const Status sent = XSendEvent(display, root(), False,
                                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    return sent != 0 && !trap.failed();
}

bool X11Connection::tapKey(unsigned long keysym, XWindowId window) const
{
    Display* display = dpy(m_display);
    const KeyCode code = XKeysymToKeycode(display, keysym);
    if (code == 0)
        return false;
    ErrorTrap trap(display);
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        // Down and up together: a press is never left without its release.
        const bool down = XTestFakeKeyEvent(display, code, True, CurrentTime);
        const bool up = XTestFakeKeyEvent(display, code, False, CurrentTime);
        return down && up && !trap.failed();
    }
    // Without XTest, a sent event; some applications ignore those.
    XEvent event{};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = root();
    event.xkey.subwindow = None;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = code;
    event.xkey.state = 0;
    event.xkey.type = KeyPress;
    const Status down = XSendEvent(display, window, True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    const Status up = XSendEvent(display, window, True, KeyReleaseMask, &event);
    return down != 0 && up != 0 && !trap.failed();
}

void X11Connection::flush() const
{
    XFlush(dpy(m_display));
}

} // namespace couchwave
