#include "ui/split_plan_record.h"

namespace kestrova {

SplitPlan ApplicationSplitPlan;

} // namespace kestrova
