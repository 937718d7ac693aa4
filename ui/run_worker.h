// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Runs a long job (a split, a join, a checksum) off the window's thread, so that
// the window repaints and answers while it runs, and brings the job's calls to
// the window back onto the window's thread.
#pragma once

#include "core/copy/run_host.h"

#include <QObject>

#include <functional>
#include <thread>

namespace kestrova {

class RunWorker : public QObject {
    Q_OBJECT
public:
    // The worker lives on the calling (window's) thread; `owner` deletes it.
    explicit RunWorker(QObject* owner);
    // Waits for a running job to return. A job must not be waiting in CallAndWait
    // then: the windows are destroyed only after their job has ended.
    ~RunWorker() override;

    // Starts `job` on a thread of its own, unless a job is running already; then
    // it returns false and starts nothing. After the job has returned, `done` runs
    // on the window's thread, after every call the job queued.
    bool Start(std::function<void()> job, std::function<void()> done = {});

    // Waits for a running job to return; its `done` is left to run later.
    void Wait();

    // True from Start until just before `done` runs.
    bool Running() const { return running_; }

    // From the job: runs `call` on the window's thread and returns once it has run.
    void CallAndWait(const std::function<void()>& call);
    // From the job: queues `call` to run on the window's thread, in the order queued.
    void Post(std::function<void()> call);

private:
    std::thread thread_;
    bool running_ = false;
};

// The RunHost that a split or join on the worker's thread talks to. It passes
// each call on to the window's own RunHost on the window's thread: messages,
// questions, clearing, closing, the end of the application and the failure's
// reason wait until the window has done them; progress is queued, so a slow window never
// slows the copy; a stop request is read directly (the window's StopRequested
// must be safe to call from any thread); letting events through is not needed,
// as the window's event loop runs all the time.
class WorkerRunHost : public RunHost {
public:
    WorkerRunHost(RunWorker& worker, RunHost& window) : worker_(worker), window_(window) {}

    void ShowMessage(const std::string& text) override;
    [[noreturn]] void EndApplication() override;
    void ReportProgress(const std::string& text, int percent) override;
    bool StopRequested() override;
    void YieldToEvents() override;
    void ClearInputs() override;
    void CloseWindow() override;
    void ExplainFailure(const std::string& reason) override;
    void ReportBytes(const ByteProgress& progress) override;
    bool ConfirmReplace(const std::string& path) override;

private:
    RunWorker& worker_;
    RunHost& window_;
};

} // namespace kestrova
