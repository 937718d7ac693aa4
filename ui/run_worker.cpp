// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/run_worker.h"

#include "ui/progress_window.h"

#include <QMetaObject>

#include <utility>

namespace kestrova {

// Carries a job on its own thread and brings its calls back. The worker object lives on the
// window's thread, so a call invoked on it waits in that thread's event queue: Post returns at
// once, CallAndWait blocks until the call has run. WorkerRunHost divides the run's calls between
// the two. Both share one queue, so a message appears after the progress posted before it.
RunWorker::RunWorker(QObject* owner) : QObject(owner) {}

RunWorker::~RunWorker() { Wait(); }

void RunWorker::Wait() {
    if (thread_.joinable()) thread_.join();
}

bool RunWorker::Start(std::function<void()> job, std::function<void()> done) {
    if (running_) return false;
    // The thread of the last job has posted its ending and is about to return.
    Wait();
    running_ = true;
    thread_ = std::thread([this, job = std::move(job), done = std::move(done)]() mutable {
        job();
        // The queued ending, not the job's thread, clears running_, so the flag changes on the
        // window's thread and needs no atomic.
        Post([this, done = std::move(done)] {
            running_ = false;
            if (done) done();
        });
    });
    return true;
}

void RunWorker::CallAndWait(const std::function<void()>& call) {
    // Calling this on the window's own thread would deadlock, as it would wait for itself.
    QMetaObject::invokeMethod(this, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

void RunWorker::Post(std::function<void()> call) {
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
}

void WorkerRunHost::ShowMessage(const std::string& text) {
    worker_.CallAndWait([&] { window_.ShowMessage(text); });
}

void WorkerRunHost::EndApplication() {
    worker_.CallAndWait([&] { window_.EndApplication(); });
    // The window's EndApplication never returns; should it, the program still ends.
    EndProgramAtOnce();
}

void WorkerRunHost::ReportProgress(const std::string& text, int percent) {
    // Copies the text, because the run may have moved on before the call executes.
    worker_.Post([this, text, percent] { window_.ReportProgress(text, percent); });
}

bool WorkerRunHost::StopRequested() { return window_.StopRequested(); }

void WorkerRunHost::YieldToEvents() {}

void WorkerRunHost::ClearInputs() {
    worker_.CallAndWait([&] { window_.ClearInputs(); });
}

void WorkerRunHost::CloseWindow() {
    worker_.CallAndWait([&] { window_.CloseWindow(); });
}

void WorkerRunHost::ExplainFailure(const std::string& reason) {
    worker_.CallAndWait([&] { window_.ExplainFailure(reason); });
}

void WorkerRunHost::ReportBytes(const ByteProgress& progress) {
    worker_.Post([this, progress] { window_.ReportBytes(progress); });
}

bool WorkerRunHost::ConfirmReplace(const std::string& path) {
    bool replace = false;
    worker_.CallAndWait([&] { replace = window_.ConfirmReplace(path); });
    return replace;
}

} // namespace kestrova
