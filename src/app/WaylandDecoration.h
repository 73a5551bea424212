#pragma once

#include "app/QtWaylandDecorationInterface.h"
#include "app/TitleBar.h"
#include "app/WaylandFrames.h"

#include <optional>

// The frame of the program's windows on Wayland, drawn by the program as Qt's
// own decorations are, but with only the buttons each window's flags name
// (Qt 6.4's decoration draws minimize, maximize and close on every window).
// It is built into the program and chosen by its key, orfelik, through
// QT_WAYLAND_DECORATION (useProgramDecorationOnWayland).
class WaylandDecoration : public QtWaylandClient::QWaylandAbstractDecoration {
    Q_OBJECT
public:
    QMargins margins(MarginsType type = Full) const override;
    bool handleMouse(QtWaylandClient::QWaylandInputDevice* inputDevice, const QPointF& local,
                     const QPointF& global, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers modifiers) override;
    bool handleTouch(QtWaylandClient::QWaylandInputDevice* inputDevice, const QPointF& local,
                     const QPointF& global, QEventPoint::State state,
                     Qt::KeyboardModifiers modifiers) override;

protected:
    void paint(QPaintDevice* device) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TitleBar titleBar() const;
    QSize outerSize() const;
    void click(TitleBar::Button button);

    // The button the left button went down on, until it comes up.
    std::optional<TitleBar::Button> pressed_;
    bool watching_ = false;
};

class WaylandDecorationPlugin : public QtWaylandClient::QWaylandDecorationPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QWaylandDecorationFactoryInterface_iid FILE "WaylandDecoration.json")
public:
    QtWaylandClient::QWaylandAbstractDecoration* create(const QString& key,
                                                        const QStringList& parameters) override;
};
