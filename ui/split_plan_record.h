// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The one split plan of the application: the split window's Start fills it, and
// the split progress window hands it to the run.
#pragma once

#include "core/split/split_run.h"

namespace kestrova {

extern SplitPlan ApplicationSplitPlan;

} // namespace kestrova
