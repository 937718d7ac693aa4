// Helpers for the window tests: acting inside modal dialogs, and where a label's
// text begins.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

namespace kestrova::testing {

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

} // namespace kestrova::testing
