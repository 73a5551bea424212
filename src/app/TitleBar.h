#pragma once

#include <QList>
#include <QMargins>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>
#include <Qt>

#include <optional>

class QPainter;

// The frame the program draws around its windows where the window system
// leaves that to the program (Wayland): a plain title bar with the window's
// title and exactly the buttons its flags name, and a thin border. Nothing
// here knows the window system, so the layout and the drawing are tested
// without one.
class TitleBar {
public:
    enum class Button { Minimize, Maximize, Close };
    // What a point of the frame is for.
    struct Spot {
        std::optional<Button> button; // a button
        Qt::Edges edges;              // a border that resizes the window
        bool title = false;           // the title, which moves the window
    };

    static constexpr int height = 26;
    static constexpr int border = 3;
    static constexpr int buttonSize = 20;
    static constexpr int buttonGap = 4;

    TitleBar(Qt::WindowFlags flags, bool resizable);

    // The buttons the flags name, from left to right.
    const QList<Button>& buttons() const { return buttons_; }
    static QMargins margins() { return {border, height, border, border}; }
    // Where a button lies on a frame of this outer size.
    QRect buttonRect(Button button, QSize outer) const;
    // What the point of a frame of this outer size is for; an empty spot
    // inside the window's content.
    Spot spotAt(QPointF point, QSize outer) const;

    void paint(QPainter& painter, QSize outer, const QString& title, bool active,
               std::optional<Button> pressed) const;

private:
    QRect titleRect(QSize outer) const;

    QList<Button> buttons_;
    bool resizable_;
};
