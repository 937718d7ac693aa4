// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Kestrova, the windowed program: it starts with its main menu and ends when the
// last window has closed. --help and --version answer without a display.
#include "core/platform/version_text.h"
#include "ui/accessible_factory.h"
#include "ui/artwork.h"
#include "ui/frmStart.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* const kHelp =
    "Usage: kestrova [--help | --version]\n"
    "Splits a file into a numbered series of split files, joins a series back into\n"
    "one file, and compares two files by their byte-sum checksums, in windows.\n"
    "\n"
    "  --help     display this help and exit\n"
    "  --version  output version information and exit\n"
    "\n"
    "The windows need a graphical desktop (X11 or Wayland). kestrova-cli does the\n"
    "same from a terminal; see kestrova-cli --help.\n";

const char* const kNoDisplay =
    "kestrova: no display found. Start Kestrova from a graphical desktop (X11 or\n"
    "Wayland, named by DISPLAY or WAYLAND_DISPLAY), or use kestrova-cli in a terminal.\n";

bool Set(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

// True when nothing names a display: no X11 or Wayland display, and no platform
// chosen by the user (offscreen, VNC) in the environment or on the command line.
bool NoDisplayNamed(int argc, char* argv[]) {
    if (Set("QT_QPA_PLATFORM") || Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return false;
    return true;
}

[[noreturn]] void EndWith(const char* text, FILE* stream, int status) {
    std::fputs(text, stream);
    std::fflush(nullptr);
    std::_Exit(status);
}

QtMessageHandler qtHandler = nullptr;

// A fatal message while the application starts is the toolkit failing to reach
// the display that was named (an X server that is not there, say): the toolkit
// would abort with advice to reinstall; the program says what is wrong instead.
void StartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) EndWith(kNoDisplay, stderr, 1);
    qtHandler(type, context, text);
}

} // namespace

int main(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) EndWith(kHelp, stdout, 0);
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs("kestrova (Kestrova) " KESTROVA_VERSION "\n", stdout);
            EndWith(kestrova::kCopyrightLines, stdout, 0);
        }
    }
    if (NoDisplayNamed(argc, argv)) EndWith(kNoDisplay, stderr, 1);

    qtHandler = qInstallMessageHandler(StartupMessage);
    QApplication app(argc, argv);
    qInstallMessageHandler(qtHandler);
    QApplication::setApplicationName("Kestrova");
    QApplication::setDesktopFileName("kestrova");
    QApplication::setWindowIcon(kestrova::ProgramIcon());
    kestrova::InstallAccessibleFactory();

    kestrova::frmStart menu;
    menu.show();
    return QApplication::exec();
}
