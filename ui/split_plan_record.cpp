// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/split_plan_record.h"

namespace kestrova {

SplitPlan ApplicationSplitPlan;

} // namespace kestrova
