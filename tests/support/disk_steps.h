// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Records the file layer's disk steps for as long as it lives, from whichever
// thread takes them (the run's own, or those waiting for the disk); `fail`
// answers each step with 0 or the errno value it should fail with. Read `steps`
// once the run has ended.
#pragma once

#include "core/platform/file_io.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kestrova::testing {

class DiskSteps {
public:
    explicit DiskSteps(std::function<int(const DiskStep&)> fail = {}) : fail_(std::move(fail)) {
        previous_ = WatchDiskSteps([this](const DiskStep& step) {
            const std::lock_guard lock(mutex_);
            steps.push_back(step);
            return fail_ ? fail_(step) : 0;
        });
    }
    ~DiskSteps() { WatchDiskSteps(std::move(previous_)); }
    DiskSteps(const DiskSteps&) = delete;
    DiskSteps& operator=(const DiskSteps&) = delete;

    std::vector<DiskStep> steps;

    // Where the first step of `kind` on `path` is, or steps.size().
    std::size_t find(DiskStep::Kind kind, const std::string& path) const {
        for (std::size_t i = 0; i < steps.size(); ++i)
            if (steps[i].kind == kind && steps[i].path == path) return i;
        return steps.size();
    }
    std::size_t count(DiskStep::Kind kind, const std::string& path) const {
        std::size_t n = 0;
        for (const DiskStep& step : steps) n += step.kind == kind && step.path == path;
        return n;
    }

private:
    std::mutex mutex_;
    std::function<int(const DiskStep&)> fail_;
    DiskStepWatcher previous_;
};

} // namespace kestrova::testing
