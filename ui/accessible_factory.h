// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// How the program's own windows and controls present themselves to screen
// readers where the toolkit's defaults say too little or the wrong thing: a
// clickable picture as a button or a link, the main windows as windows (not as
// anonymous panes), a read-only text that they cannot change, a message that refuses or
// reports a failure as an alert, a drop-down list by its name rather than by the
// value it shows, and a progress bar by the share of the run done.
#pragma once

namespace kestrova {

// Makes the toolkit ask this program for the screen reader's view of its own
// classes of windows and controls. Safe to call more than once; every window
// calls it.
void InstallAccessibleFactory();

} // namespace kestrova
