// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/accessible_factory.h"

#include "ui/clickable_label.h"
#include "ui/drop_down.h"
#include "ui/elided_field.h"
#include "ui/main_window.h"
#include "ui/message_dialog.h"
#include "ui/text_progress_bar.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

namespace kestrova {

namespace {

// A clickable label as a screen reader sees it: once it takes the keyboard, a
// button or a link, named, with a press action; before, the text it shows. Asked
// each time, as the interface may be made before the label takes the keyboard.
class AccessibleClickableLabel : public QAccessibleWidget {
public:
    explicit AccessibleClickableLabel(ClickableLabel* label) : QAccessibleWidget(label) {}

    QAccessible::Role role() const override {
        if (!label()->IsKeyboardControl()) return QAccessible::StaticText;
        return label()->ControlKind() == ClickableLabel::Kind::Link ? QAccessible::Link
                                                                    : QAccessible::Button;
    }
    QString text(QAccessible::Text kind) const override {
        const QString text = QAccessibleWidget::text(kind);
        return kind == QAccessible::Name && text.isEmpty() ? label()->text() : text;
    }

    QStringList actionNames() const override {
        const QStringList own = QAccessibleWidget::actionNames();
        return label()->IsKeyboardControl() ? QStringList{pressAction()} + own : own;
    }
    void doAction(const QString& action) override {
        if (action != pressAction() || !label()->IsKeyboardControl()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Pressed once the screen reader has been answered: a press that opens a
        // modal dialog returns only when the dialog closes, and the screen reader
        // would wait that long for its answer, unable to read the dialog.
        QTimer::singleShot(0, label(), &ClickableLabel::Press);
    }

private:
    ClickableLabel* label() const { return static_cast<ClickableLabel*>(widget()); }
};

// A main window: a window to the screen reader, named by its accessible name.
class AccessibleMainWindow : public QAccessibleWidget {
public:
    explicit AccessibleMainWindow(MainWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}
};

// A message: an alert when it refuses something or reports a failure, a dialog
// otherwise. Asked each time, as the text is set after the dialog is made.
class AccessibleMessage : public QAccessibleWidget {
public:
    explicit AccessibleMessage(MessageDialog* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    QAccessible::Role role() const override {
        return static_cast<MessageDialog*>(widget())->IsAlert() ? QAccessible::AlertMessage
                                                                : QAccessible::Dialog;
    }
};

// A drop-down list named by its accessible name. The toolkit's own gives, on
// this platform, the list's value as its name too, so that "KB" or "1x" would be
// all a screen reader says of it.
class AccessibleDropDown : public QAccessibleWidget {
public:
    explicit AccessibleDropDown(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return list()->currentText();
        return QAccessibleWidget::text(kind);
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = list()->isVisible() && list()->view()->isVisible();
        state.editable = list()->isEditable();
        return state;
    }

    // The choices' list first, as the toolkit's own has it, then the typing box.
    int childCount() const override { return list()->lineEdit() ? 2 : 1; }
    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(list()->view());
        if (index == 1 && list()->lineEdit())
            return QAccessible::queryAccessibleInterface(list()->lineEdit());
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        if (child->object() == list()->view()) return 0;
        if (list()->lineEdit() && child->object() == list()->lineEdit()) return 1;
        return -1;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        if (list()->view()->isVisible())
            list()->hidePopup();
        else
            list()->showPopup();
    }

private:
    QComboBox* list() const { return static_cast<QComboBox*>(widget()); }
};

// A read-only text (a summary's field, a checksum result): read, selected and
// copied, but not changed, by a screen reader either. The toolkit's own would let
// a screen reader's "set the text" change a read-only box.
class AccessibleReadOnlyText : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleReadOnlyText(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind == QAccessible::Value) return box()->text();
        return QAccessibleWidget::text(kind);
    }
    void setText(QAccessible::Text kind, const QString& text) override {
        if (kind != QAccessible::Value) QAccessibleWidget::setText(kind, text);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        state.selectableText = true;
        return state;
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !box()->hasSelectedText()) return;
        *start = box()->selectionStart();
        *end = *start + static_cast<int>(box()->selectedText().size());
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { box()->deselect(); }
    void setSelection(int, int start, int end) override { box()->setSelection(start, end - start); }
    int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }
    QString text(int start, int end) const override { return box()->text().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(box()->text().size()); }
    QRect characterRect(int offset) const override {
        const QString text = box()->text();
        if (offset < 0 || offset >= text.size()) return {};
        const QFontMetrics metrics = box()->fontMetrics();
        const QRect contents = box()->contentsRect();
        const int left = contents.left() + 2 + metrics.horizontalAdvance(text.left(offset));
        const QRect place(left, contents.top() + (contents.height() - metrics.height()) / 2,
                          metrics.horizontalAdvance(text.at(offset)), metrics.height());
        return QRect(box()->mapToGlobal(place.topLeft()), place.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
};

// A run's progress bar: its value is the share of the run's bytes done, 0 to
// 100, from before the first byte on; its text what the bar shows ("2/3").
class AccessibleProgressBar : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit AccessibleProgressBar(TextProgressBar* bar) : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Value) return QAccessibleWidget::text(kind);
        const QString shown = bar()->text();
        return shown.isEmpty() ? QString::number(bar()->PercentDone()) + '%' : shown;
    }

    QVariant currentValue() const override { return bar()->PercentDone(); }
    void setCurrentValue(const QVariant&) override {} // the run sets it, not the user
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    TextProgressBar* bar() const { return static_cast<TextProgressBar*>(widget()); }
};

// Asked for each class of the object, from its own up, after the toolkit's own
// factory, which answers for the toolkit's classes: hence a class of our own for
// each control presented otherwise.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == ClickableLabel::staticMetaObject.className())
        return new AccessibleClickableLabel(static_cast<ClickableLabel*>(object));
    if (className == MainWindow::staticMetaObject.className())
        return new AccessibleMainWindow(static_cast<MainWindow*>(object));
    if (className == MessageDialog::staticMetaObject.className())
        return new AccessibleMessage(static_cast<MessageDialog*>(object));
    if (className == TextProgressBar::staticMetaObject.className())
        return new AccessibleProgressBar(static_cast<TextProgressBar*>(object));
    if (className == ElidedField::staticMetaObject.className())
        return new AccessibleReadOnlyText(static_cast<ElidedField*>(object));
    if (className == DropDown::staticMetaObject.className())
        return new AccessibleDropDown(static_cast<DropDown*>(object));
    return nullptr;
}

} // namespace

void InstallAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace kestrova
