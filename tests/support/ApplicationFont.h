#pragma once

#include <QApplication>
#include <QFont>

// The application font at `points` (0 keeps the default) while it lives, as a
// desktop with a large system font gives it.
struct ApplicationFont {
    QFont before = QApplication::font();
    explicit ApplicationFont(int points)
    {
        QFont font = before;
        if (points > 0)
            font.setPointSize(points);
        QApplication::setFont(font);
    }
    ~ApplicationFont() { QApplication::setFont(before); }
    ApplicationFont(const ApplicationFont&) = delete;
    ApplicationFont& operator=(const ApplicationFont&) = delete;
};
