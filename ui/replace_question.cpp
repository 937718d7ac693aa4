// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/replace_question.h"

#include "core/platform/file_io.h"
#include "ui/clickable_label.h"
#include "ui/hover_button.h"
#include "ui/wrapped_label.h"

#include <QKeyEvent>

namespace kestrova {

ReplaceQuestion::ReplaceQuestion(const QString& path, QWidget* parent)
    : DialogWindow(parent, {0, 0, 4695, 2145}, {0, 0, 4725, 705}, "Replace File?",
                   {270, 150, 2880, 435}) {
    // The message dialogs' text place, font and colour.
    Label2 = NewLabel<WrappedLabel>(this, "Label2", {255, 900, 4200, 810}, Question(path), Verdana(9),
                                    ButtonTextColour());

    // button image, place; caption, text, offset; highlight, design place; its caption
    HoverButton* Yes = AddHoverButton({"Picture9", {2205, 1755}, "Label19", "Yes", {345, 45},
                                      "Picture3", {2205, 1755}, "Label16"});
    HoverButton* No = AddHoverButton({"Picture10", {3420, 1755}, "Label14", "No", {390, 45},
                                     "Picture2", {3420, 1755}, "Label15"});
    Picture9 = Yes->picture;
    Label19 = Yes->caption;
    Picture3 = Yes->highlight;
    Label16 = Yes->highlightCaption;
    Picture10 = No->picture;
    Label14 = No->caption;
    Picture2 = No->highlight;
    Label15 = No->highlightCaption;

    // Screen readers read the question as the dialog's description, as a message's.
    setAccessibleDescription(Label2->text());
    FitText(Label2);

    connect(Yes, &HoverButton::clicked, this, &ReplaceQuestion::Yes_Click);
    connect(No, &HoverButton::clicked, this, &ReplaceQuestion::No_Click);
}

bool ReplaceQuestion::Ask(const QString& path, QWidget* parent) {
    ReplaceQuestion question(path, parent);
    question.exec();
    return question.Replacing();
}

QString ReplaceQuestion::Question(const QString& path) {
    return "File '" + QString::fromStdString(EntryName(path.toStdString())) + "' exists. Replace it?";
}

void ReplaceQuestion::reject() { No_Click(); }

void ReplaceQuestion::showEvent(QShowEvent* event) {
    DialogWindow::showEvent(event);
    // No, the safe answer, has the focus rather than the first button.
    Picture10->setFocus(Qt::OtherFocusReason);
}

void ReplaceQuestion::keyPressEvent(QKeyEvent* event) {
    // The message dialogs ignore Escape; a question takes it for No.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        reject();
        return;
    }
    DialogWindow::keyPressEvent(event);
}

void ReplaceQuestion::Yes_Click() {
    replacing_ = true;
    Unload();
}

void ReplaceQuestion::No_Click() {
    replacing_ = false;
    Unload();
}

} // namespace kestrova
