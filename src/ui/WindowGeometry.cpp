#include "ui/WindowGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

template <typename Reply> using XcbReply = std::unique_ptr<Reply, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, false, uint16_t(strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property (at most maxValues); none when it
// is missing or of another format.
std::vector<uint32_t> property32(xcb_connection_t* connection, xcb_window_t window,
                                 const char* name, xcb_atom_t type, uint32_t maxValues)
{
    XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            connection,
            xcb_get_property(connection, false, window, atom(connection, name), type, 0, maxValues),
            nullptr),
        &std::free);
    if (!reply || reply->format != 32)
        return {};
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

// _NET_FRAME_EXTENTS of window: left, right, top, bottom.
std::optional<QMargins> frameExtents(xcb_connection_t* connection, xcb_window_t window)
{
    const std::vector<uint32_t> value =
        property32(connection, window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, 4);
    if (value.size() != 4)
        return std::nullopt;
    return QMargins(int(value[0]), int(value[2]), int(value[1]), int(value[3]));
}

bool managerSupports(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t feature)
{
    const std::vector<uint32_t> atoms =
        property32(connection, root, "_NET_SUPPORTED", XCB_ATOM_ATOM, 4096);
    return std::find(atoms.begin(), atoms.end(), feature) != atoms.end();
}

// The window manager's check window; none when no manager runs.
xcb_window_t managerWindow(xcb_connection_t* connection, xcb_window_t root)
{
    const std::vector<uint32_t> check =
        property32(connection, root, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, 1);
    return check.empty() ? xcb_window_t(XCB_WINDOW_NONE) : xcb_window_t(check[0]);
}

// The manager (by its check window) found not to answer a request for a
// frame, although it lists the request as supported (fluxbox): it is not
// asked again, which would cost every window the wait for an answer.
xcb_window_t silentManager = XCB_WINDOW_NONE;

// The frames managers answered a request with, by window, until
// refitOnceFramed has checked them against the frame drawn: fluxbox 1.3.7
// (Debian 13) answers with the resize handle's bottom edge for a window of
// fixed size, which it then draws without one.
std::map<xcb_window_t, QMargins> answeredFrames;

// Asks the window manager what frame it will give the unmapped window and
// waits a moment for the answer, which managers give at once.
std::optional<QMargins> requestFrameExtents(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_atom_t request = atom(connection, "_NET_REQUEST_FRAME_EXTENTS");
    if (!screen || !managerSupports(connection, screen->root, request))
        return std::nullopt;
    const xcb_window_t manager = managerWindow(connection, screen->root);
    if (manager != XCB_WINDOW_NONE && manager == silentManager)
        return std::nullopt;
    // An answer to an earlier request may be out of date: a fixed size, for
    // one, takes the resize handles off the frame.
    xcb_delete_property(connection, window, atom(connection, "_NET_FRAME_EXTENTS"));
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = request;
    xcb_send_event(connection, false, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
    const QDeadlineTimer deadline(500);
    do {
        if (auto margins = frameExtents(connection, window)) {
            answeredFrames[window] = *margins;
            return margins;
        }
        QThread::msleep(2);
    } while (!deadline.hasExpired());
    silentManager = manager;
    return std::nullopt;
}

// The window manager has the window maximized or full-screen.
bool isLarge(xcb_connection_t* connection, xcb_window_t window)
{
    const xcb_atom_t large[] = {atom(connection, "_NET_WM_STATE_MAXIMIZED_VERT"),
                                atom(connection, "_NET_WM_STATE_MAXIMIZED_HORZ"),
                                atom(connection, "_NET_WM_STATE_FULLSCREEN")};
    const std::vector<uint32_t> atoms =
        property32(connection, window, "_NET_WM_STATE", XCB_ATOM_ATOM, 64);
    return std::any_of(atoms.begin(), atoms.end(), [&](xcb_atom_t a) {
        return std::find(std::begin(large), std::end(large), a) != std::end(large);
    });
}

// Waits a moment until the window manager has taken the window's maximized
// and full-screen states back and has put its normal frame around it, which
// differs from the maximized one (where it does not, the wait ends after half
// a second).
void waitUntilNormal(xcb_connection_t* connection, xcb_window_t window,
                     const std::optional<QMargins>& largeFrame)
{
    const QDeadlineTimer deadline(500);
    while ((isLarge(connection, window) || frameExtents(connection, window) == largeFrame) &&
           !deadline.hasExpired())
        QThread::msleep(2);
}

bool isMapped(xcb_connection_t* connection, xcb_window_t window)
{
    XcbReply<xcb_get_window_attributes_reply_t> reply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                        nullptr),
        &std::free);
    return reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
}

std::optional<QMargins> x11FrameMargins(const QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || (window->windowFlags() & Qt::FramelessWindowHint))
        return std::nullopt;
    const auto id = xcb_window_t(window->winId());
    // A window never shown is asked about afresh each time, as its frame
    // follows its hints (a fixed size takes the resize handles off). One shown
    // before keeps the frame it was last given: asking about it again makes
    // openbox move it to the corner of the screen. Asked too is a window being
    // shown for the first time, not mapped yet.
    const bool shownBefore = window->testAttribute(Qt::WA_WState_ExplicitShowHide);
    std::optional<QMargins> margins;
    if (shownBefore)
        margins = frameExtents(x11->connection(), id);
    if (!margins && !isMapped(x11->connection(), id))
        margins = requestFrameExtents(x11->connection(), id);
    if (!margins)
        return std::nullopt;
    // The window system counts device pixels, the program Qt's scaled ones.
    const qreal ratio = window->devicePixelRatioF();
    return QMargins(qRound(margins->left() / ratio), qRound(margins->top() / ratio),
                    qRound(margins->right() / ratio), qRound(margins->bottom() / ratio));
}

// Calls refit whenever the frame a window manager draws around window, or
// the place it has it at when first framed, differs from the one last seen
// (at first: the answer to the request, if any), until both have stood for two seconds since
// the window was first framed or last refitted; ten seconds at most, for a
// window that never maps. The frame comes a moment after the window maps and
// Qt passes on no notice of it, so the window's own X events (its frame
// property, its moves, its mapping) are watched, and nothing runs between them.
class FrameWatch : public QObject, public QAbstractNativeEventFilter {
public:
    FrameWatch(QWidget* window, xcb_connection_t* connection, xcb_window_t id,
               std::optional<QMargins> answered, std::function<void()> refit)
        : QObject(window), window_(window), connection_(connection), id_(id),
          extentsAtom_(atom(connection, "_NET_FRAME_EXTENTS")), seen_(answered),
          put_(window->geometry()), refit_(std::move(refit))
    {
        settled_.setSingleShot(true);
        connect(&settled_, &QTimer::timeout, this, &QObject::deleteLater);
        QTimer::singleShot(10000, this, &QObject::deleteLater);
        // The X server tells about the frame property only where asked to.
        XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id),
                                            nullptr),
            &std::free);
        if (attributes) {
            const uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE |
                                  XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &mask);
            xcb_flush(connection);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
        QTimer::singleShot(0, this, &FrameWatch::check);
    }
    ~FrameWatch() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        bool ours = false;
        switch (event->response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto* changed = reinterpret_cast<const xcb_property_notify_event_t*>(event);
            ours = changed->window == id_ && changed->atom == extentsAtom_;
            break;
        }
        case XCB_CONFIGURE_NOTIFY:
            ours = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window == id_;
            break;
        case XCB_MAP_NOTIFY:
            ours = reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == id_;
            break;
        }
        // Looked at once Qt has taken the event in (the window's geometry).
        if (ours)
            QTimer::singleShot(0, this, &FrameWatch::check);
        return false;
    }

private:
    void check()
    {
        const std::optional<QMargins> drawn =
            isMapped(connection_, id_) ? frameExtents(connection_, id_) : std::nullopt;
        if (!drawn)
            return;
        // The manager's own placement is there by the time the window is
        // framed; once the window has been seen framed where it was put, a move
        // is the user's, and it stays where the user put it.
        const bool placedElsewhere = !placeSettled_ && window_->geometry() != put_;
        if (!placedElsewhere)
            placeSettled_ = true;
        if (drawn != seen_ || placedElsewhere) {
            seen_ = drawn;
            refit_();
            put_ = window_->geometry();
            settled_.start(2000);
        } else if (!settled_.isActive()) {
            settled_.start(2000);
        }
    }

    QWidget* window_;
    xcb_connection_t* connection_;
    xcb_window_t id_;
    xcb_atom_t extentsAtom_;
    std::optional<QMargins> seen_;
    QRect put_;
    std::function<void()> refit_;
    QTimer settled_;
    bool placeSettled_ = false;
};

} // namespace

QMargins frameMargins(const QWidget* window)
{
    if (auto margins = x11FrameMargins(window))
        return *margins;
    // Elsewhere the platform's own figures, which need the window to exist.
    window->winId();
    const QWindow* handle = window->windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void refitOnceFramed(QWidget* window, std::function<void()> refit)
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection() || (window->windowFlags() & Qt::FramelessWindowHint))
        return;
    xcb_connection_t* connection = x11->connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!screen)
        return;
    const xcb_window_t manager = managerWindow(connection, screen->root);
    if (manager == XCB_WINDOW_NONE)
        return;
    const auto id = xcb_window_t(window->winId());
    // A manager that answered the request for this window's frame is held to
    // its answer, and any manager to the place the window was put: fluxbox of
    // Debian 13 draws another frame than it answered with and places windows
    // itself, and its answer may come too late for the request and then
    // stands for a moment as the drawn frame.
    std::optional<QMargins> answered;
    const bool answers =
        manager != silentManager &&
        managerSupports(connection, screen->root, atom(connection, "_NET_REQUEST_FRAME_EXTENTS"));
    if (answers) {
        const auto found = answeredFrames.find(id);
        if (found == answeredFrames.end())
            return;
        answered = found->second;
        answeredFrames.erase(found);
    }
    new FrameWatch(window, connection, id, answered, std::move(refit));
#else
    (void)window;
    (void)refit;
#endif
}

QSize clientSizeFor(const QWidget* window, QSize outer)
{
    const QMargins frame = frameMargins(window);
    return {std::max(0, outer.width() - frame.left() - frame.right()),
            std::max(0, outer.height() - frame.top() - frame.bottom())};
}

QSize clientSizeForDrawn(const QWidget* window, QSize drawn)
{
    const QSize outer = clientSizeFor(window, drawn);
    return {window->width() == drawn.width() ? outer.width() : window->width(),
            window->height() == drawn.height() ? outer.height() : window->height()};
}

void fixDrawnSize(QWidget* window, QSize drawn)
{
    const QSize grown = window->size();
    const auto client = [&] {
        const QSize outer = clientSizeFor(window, drawn);
        return QSize(grown.width() == drawn.width() ? outer.width() : grown.width(),
                     grown.height() == drawn.height() ? outer.height() : grown.height());
    };
    // Fixed first, so the frame asked for is that of a window of fixed size
    // (no resize handles).
    fixClientSize(window, grown);
    fixClientSize(window, client());
}

void fixClientSize(QWidget* window, QSize client)
{
    window->setFixedSize(client);
}

void unfixSize(QWidget* window)
{
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

QPoint keptInside(const QRect& frame, const QRect& available)
{
    QPoint place = frame.topLeft();
    place.setX(
        std::max(available.left(), std::min(place.x(), available.right() + 1 - frame.width())));
    place.setY(
        std::max(available.top(), std::min(place.y(), available.bottom() + 1 - frame.height())));
    return place;
}

void placeOnScreen(QWidget* window, QPoint topLeft)
{
    QScreen* screen = QGuiApplication::screenAt(topLeft);
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        moveOuter(window, topLeft);
        return;
    }
    const QRect outer(topLeft, window->size().grownBy(frameMargins(window)));
    moveOuter(window, keptInside(outer, screen->availableGeometry()));
}

void moveOuter(QWidget* window, QPoint topLeft)
{
    // Placed by its client area: Qt's own idea of the frame of a window not
    // yet shown is none, and a frame position would be off by the frame.
    const QMargins frame = frameMargins(window);
    window->setGeometry(QRect(topLeft + QPoint(frame.left(), frame.top()), window->size()));
}

QPoint outerPlace(const QWidget* window)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection() && window->isVisible()) {
        xcb_connection_t* connection = x11->connection();
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        XcbReply<xcb_translate_coordinates_reply_t> client(
            screen ? xcb_translate_coordinates_reply(
                         connection,
                         xcb_translate_coordinates(connection, xcb_window_t(window->winId()),
                                                   screen->root, 0, 0),
                         nullptr)
                   : nullptr,
            &std::free);
        if (client) {
            // The window system counts device pixels, the program Qt's scaled ones.
            const qreal ratio = window->devicePixelRatioF();
            const QMargins frame = frameMargins(window);
            return QPoint(qRound(client->dst_x / ratio) - frame.left(),
                          qRound(client->dst_y / ratio) - frame.top());
        }
    }
    return window->frameGeometry().topLeft();
}

bool restoreNormalState(QWidget* window)
{
    const Qt::WindowStates taken = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (!(window->windowState() & taken))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && window->isVisible()) {
        const auto id = xcb_window_t(window->winId());
        const std::optional<QMargins> largeFrame = frameExtents(x11->connection(), id);
        window->setWindowState(window->windowState() & ~taken);
        waitUntilNormal(x11->connection(), id, largeFrame);
        return true;
    }
    window->setWindowState(window->windowState() & ~taken);
    return true;
}

void setClientHeightOnly(QWidget* window, int height)
{
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        x11 && window->isVisible()) {
        // The window system counts device pixels.
        const uint32_t value = uint32_t(qRound(height * window->devicePixelRatioF()));
        xcb_configure_window(x11->connection(), xcb_window_t(window->winId()),
                             XCB_CONFIG_WINDOW_HEIGHT, &value);
        xcb_flush(x11->connection());
        return;
    }
    window->resize(window->width(), height);
}
