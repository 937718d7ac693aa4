// Kestrova, the windowed program: it starts with its main menu and ends when the
// last window has closed.
#include "ui/artwork.h"
#include "ui/frmStart.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kestrova");
    QApplication::setDesktopFileName("kestrova");
    QApplication::setWindowIcon(kestrova::ProgramIcon());

    kestrova::frmStart menu;
    menu.show();
    return QApplication::exec();
}
