#include "app/WaylandDecoration.h"

#include <QApplication>
#include <QByteArrayView>
#include <QPainter>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>

QMargins WaylandDecoration::margins(MarginsType type) const
{
    // The frame casts no shadow.
    return type == ShadowsOnly ? QMargins() : TitleBar::margins();
}

TitleBar WaylandDecoration::titleBar() const
{
    const QWindow* shown = window();
    return TitleBar(shown->flags(), shown->minimumSize() != shown->maximumSize());
}

QSize WaylandDecoration::outerSize() const
{
    return window()->size().grownBy(TitleBar::margins());
}

void WaylandDecoration::paint(QPaintDevice* device)
{
    // Qt hands the decoration its window only once made; from its first
    // painting on, the frame follows the window's activation.
    if (!std::exchange(watching_, true))
        window()->installEventFilter(this);
    QPainter painter(device);
    // Active is the window with the keyboard, not the main window while one of
    // its boxes has it, as QWindow::isActive would have it.
    const bool active = QGuiApplication::focusWindow() == window();
    titleBar().paint(painter, outerSize(), window()->title(), active, pressed_);
}

bool WaylandDecoration::eventFilter(QObject*, QEvent* event)
{
    // Qt marks the frame for drawing when the window gains or loses the
    // keyboard, but draws it only with the window's next painting, which a
    // window whose content looks the same either way never has: the window
    // paints again, so that an inactive frame is never left looking active.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        update();
        for (QWidget* shown : QApplication::topLevelWidgets()) {
            if (shown->windowHandle() == window())
                shown->update();
        }
    }
    return false;
}

bool WaylandDecoration::handleMouse(QtWaylandClient::QWaylandInputDevice* inputDevice,
                                    const QPointF& local, const QPointF&, Qt::MouseButtons buttons,
                                    Qt::KeyboardModifiers)
{
    const QSize outer = outerSize();
    const QRectF content = QRect(QPoint(), outer).marginsRemoved(TitleBar::margins());
    if (content.contains(local)) {
        if (pressed_) {
            pressed_.reset();
            update();
        }
        setMouseButtons(buttons);
        return false;
    }
    const TitleBar::Spot spot = titleBar().spotAt(local, outer);
    std::optional<TitleBar::Button> clicked;
    if (isLeftClicked(buttons)) {
        if (spot.button) {
            pressed_ = spot.button;
            update();
        } else if (spot.edges) {
            startResize(inputDevice, spot.edges, buttons);
        } else if (spot.title) {
            startMove(inputDevice, buttons);
        }
    } else if (isLeftReleased(buttons) && pressed_) {
        // A button acts when the mouse comes up on the button it went down on.
        if (spot.button == pressed_)
            clicked = pressed_;
        pressed_.reset();
        update();
    }
    setMouseButtons(buttons);
    if (clicked)
        click(*clicked);
    return true;
}

bool WaylandDecoration::handleTouch(QtWaylandClient::QWaylandInputDevice* inputDevice,
                                    const QPointF& local, const QPointF& global,
                                    QEventPoint::State state, Qt::KeyboardModifiers modifiers)
{
    // A touch is a left click: down while pressed, up when released.
    const Qt::MouseButtons buttons =
        state == QEventPoint::Released ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    return handleMouse(inputDevice, local, global, buttons, modifiers);
}

void WaylandDecoration::click(TitleBar::Button button)
{
    QWindow* shown = window();
    switch (button) {
    case TitleBar::Button::Close:
        // Closing destroys the window's platform side, and this decoration
        // with it: the window closes once this event is done with.
        QMetaObject::invokeMethod(
            shown,
            [shown = QPointer<QWindow>(shown)] {
                if (shown)
                    shown->close();
            },
            Qt::QueuedConnection);
        break;
    case TitleBar::Button::Minimize:
        shown->setWindowStates(shown->windowStates() | Qt::WindowMinimized);
        break;
    case TitleBar::Button::Maximize:
        shown->setWindowStates(shown->windowStates() ^ Qt::WindowMaximized);
        break;
    }
}

QtWaylandClient::QWaylandAbstractDecoration* WaylandDecorationPlugin::create(const QString& key,
                                                                             const QStringList&)
{
    return key.compare("orfelik", Qt::CaseInsensitive) == 0 ? new WaylandDecoration : nullptr;
}

Q_IMPORT_PLUGIN(WaylandDecorationPlugin)

void useProgramDecorationOnWayland()
{
    // The decoration is built against Qt 6.4's private interface: under any
    // other Qt, which the package manager may bring in later, Qt's own frame
    // is the safe one.
    const bool qt64 = QByteArrayView(qVersion()).startsWith("6.4.");
    if (qt64 && qEnvironmentVariableIsEmpty("QT_WAYLAND_DECORATION"))
        qputenv("QT_WAYLAND_DECORATION", "orfelik");
}
