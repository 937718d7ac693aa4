// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// Helpers for the window tests: acting inside modal dialogs, standing in for the
// user of a file dialog, and where a label's text begins.
#pragma once

#include "ui/common_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace kestrova::testing {

// How long, in milliseconds, a window test waits for what takes a moment on an
// idle machine (a folder listed, a timer's tick, a run on another thread): long
// enough for a busy one. The QTRY_* checks take it as their timeout.
inline constexpr int kPatience = 30000;

// The shown top-level window of type W (a task window the menu opened, a
// dialog), if there is one.
template <class W>
W* Shown() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<W*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

// Where the control's text (or picture) begins in its container: labels with
// slanted letters keep some room around their text.
inline QPoint TextPlace(const QWidget* control) {
    return control->pos() + control->contentsRect().topLeft();
}

// Lets a test act inside the modal dialogs that the code under test opens. Every
// time a dialog of type D is shown, `visit` runs inside that dialog's own modal
// loop, queued when the dialog appeared; a dialog that the visit leaves open is
// closed after it, so that a failing check cannot leave a test hanging.
template <class D>
class DialogWatch : public QObject {
public:
    using Visit = std::function<void(D*)>;

    explicit DialogWatch(Visit visit) : visit_(std::move(visit)) {
        qApp->installEventFilter(this);
    }
    ~DialogWatch() override { qApp->removeEventFilter(this); }

    int shown = 0;         // how many dialogs of type D have been shown
    bool leftOpen = false; // a visit did not close its dialog

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<D*>(watched);
        if (!dialog) return false;
        ++shown;
        QPointer<D> guard(dialog);
        QTimer::singleShot(0, this, [this, guard] {
            if (guard) visit_(guard);
            if (guard && guard->isVisible()) {
                leftOpen = true;
                guard->QDialog::done(QDialog::Rejected);
            }
        });
        return false;
    }

private:
    Visit visit_;
};

// Runs `act` as each dialog of type D is about to show, before its modal loop
// starts, and leaves the dialog to the code under test: for watching a dialog
// that closes itself, such as a progress window.
template <class D>
class WhenShown : public QObject {
public:
    explicit WhenShown(std::function<void(D*)> act) : act_(std::move(act)) {
        qApp->installEventFilter(this);
    }
    ~WhenShown() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show)
            if (auto* dialog = qobject_cast<D*>(watched)) act_(dialog);
        return false;
    }

private:
    std::function<void(D*)> act_;
};

// Stands in for the user of a file dialog: answers each showing with the next of
// its answers (a path, or nothing for a cancel; a cancel once they run out) and
// keeps what each showing asked.
struct FileDialogUser {
    std::vector<std::optional<QString>> answers;
    std::vector<FileDialogRequest> asked;

    CommonDialog::Chooser chooser() {
        return [this](const FileDialogRequest& request) -> std::optional<QString> {
            asked.push_back(request);
            if (asked.size() > answers.size()) return std::nullopt;
            return answers[asked.size() - 1];
        };
    }
};

} // namespace kestrova::testing
