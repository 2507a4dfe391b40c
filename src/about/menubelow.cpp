#include "about/menubelow.h"

#include <QAbstractButton>
#include <QMenu>
#include <QPointer>

#include <chrono>

namespace {

// The button and menu of the menu that closed last, and when; shared by every caller.
QPointer<QAbstractButton> LastMenuButton;
QPointer<QMenu> LastMenu;
quint32 LastMenuTick = 0;

// A millisecond counter that wraps around, so only differences taken as unsigned mean anything.
quint32 TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<quint32>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace

void ShowMenuBelow(QAbstractButton* button, QMenu* menu)
{
    if (button == LastMenuButton && menu == LastMenu &&
        static_cast<quint32>(TickCount() - LastMenuTick) < 100) {
        LastMenuButton = nullptr;
        LastMenu = nullptr;
        return;
    }
    menu->exec(button->mapToGlobal(QPoint(0, button->height())));
    LastMenuTick = TickCount();
    LastMenuButton = button;
    LastMenu = menu;
}
