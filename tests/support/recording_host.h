// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A RunHost that records what a run asks of its window, with a Stop that can be
// "clicked" after a given number of yields.
#pragma once

#include "core/copy/run_host.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrova::testing {

// Thrown by RecordingHost::EndApplication, so that a test sees the application end.
struct ApplicationEnded {};

class RecordingHost : public RunHost {
public:
    // StopRequested turns true once this many yields have happened; -1 never.
    int stopAfterYields = -1;

    std::vector<std::string> calls; // every call in order, such as "ShowMessage Split Complete!"
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, int>> progress;
    int yields = 0;

    void ShowMessage(const std::string& text) override {
        calls.push_back("ShowMessage " + text);
        messages.push_back(text);
    }
    [[noreturn]] void EndApplication() override {
        calls.push_back("EndApplication");
        throw ApplicationEnded{};
    }
    void ReportProgress(const std::string& text, int percent) override {
        calls.push_back("ReportProgress " + text + " " + std::to_string(percent));
        progress.emplace_back(text, percent);
    }
    bool StopRequested() override { return stopAfterYields >= 0 && yields >= stopAfterYields; }
    void YieldToEvents() override {
        calls.push_back("YieldToEvents");
        ++yields;
    }
    void ClearInputs() override { calls.push_back("ClearInputs"); }
    void CloseWindow() override { calls.push_back("CloseWindow"); }
    // The answer to every question whether to replace a file.
    bool replaceAnswer = false;
    bool ConfirmReplace(const std::string& path) override {
        calls.push_back("ConfirmReplace " + path);
        return replaceAnswer;
    }
};

} // namespace kestrova::testing
