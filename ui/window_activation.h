// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Gives the keyboard back to the window that opened a modal dialog once the
// dialog has closed. Window managers do not always do it themselves: under some,
// no window is active after a dialog closes (or the one that was under it, which
// is itself closing), and keys go nowhere until the user picks a window.
#pragma once

class QWidget;

namespace kestrova {

// Raises and activates `opener`'s window, asking again for a moment until the
// window manager has made it active. Gives up as soon as another modal dialog is
// in front, the window is hidden or closed, or after a second.
void ReturnKeyboardTo(QWidget* opener);

} // namespace kestrova
