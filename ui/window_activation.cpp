// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/window_activation.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kestrova {

namespace {

constexpr int kAskEveryMs = 50;
constexpr int kGiveUpAfterMs = 1000;
const char* const kName = "kestrovaKeyboardReturn";

// Asks until the window is active, or until asking no longer makes sense. One
// per window, kept as its child for the next dialog, so it goes with it.
class KeyboardReturn : public QObject {
public:
    explicit KeyboardReturn(QWidget* window) : QObject(window), window_(window) {
        setObjectName(kName);
        timer_.setInterval(kAskEveryMs);
        connect(&timer_, &QTimer::timeout, this, &KeyboardReturn::Ask);
        Restart();
    }

    // Asks afresh, for another dialog that has closed.
    void Restart() {
        waited_ = 0;
        timer_.start();
        // The first request once the dialog's closing has been handled.
        QTimer::singleShot(0, this, &KeyboardReturn::Ask);
    }

private:
    void Ask() {
        QWidget* modal = QApplication::activeModalWidget();
        const bool behindAnother = modal && modal != window_;
        if (!timer_.isActive()) return;
        if (QApplication::activeWindow() == window_ || behindAnother || !window_->isVisible() ||
            waited_ >= kGiveUpAfterMs) {
            timer_.stop();
            return;
        }
        waited_ += kAskEveryMs;
        window_->raise();
        window_->activateWindow();
    }

    QWidget* const window_;
    QTimer timer_;
    int waited_ = 0;
};

} // namespace

void ReturnKeyboardTo(QWidget* opener) {
    if (!opener) return;
    QWidget* window = opener->window();
    if (QObject* asking = window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly))
        static_cast<KeyboardReturn*>(asking)->Restart();
    else
        new KeyboardReturn(window);
}

} // namespace kestrova
