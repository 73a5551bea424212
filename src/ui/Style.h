#pragma once

#include <QProxyStyle>

// The desktop's own style, except that the menu bar's and toolbars' overflow
// chevrons are drawn here. The style would load them from PNG files, and Qt's
// image reader loads every image-format plugin before it decodes one: that
// would hold up the main window's first paint for a button that is hidden
// while the window is wide enough for its menus.
class ProgramStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
