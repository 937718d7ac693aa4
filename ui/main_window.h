// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the four main windows share: the frame, the header band with the program's
// name and the maker's link, the page title and the date line.
#pragma once

#include "ui/controls.h"

#include <QWidget>

#include <initializer_list>

namespace kestrova {

class ClickableLabel;

class MainWindow : public QWidget {
    Q_OBJECT
public:
    QWidget* Picture1;
    QLabel* Picture2;
    QLabel* Label1;
    QLabel* Label16;
    ClickableLabel* Label15;
    QLabel* Picture4;
    QLabel* Label2;
    QLabel* Label3;
    QLabel* Picture3;

signals:
    // A task window has been closed by the user and is about to be deleted.
    void unloaded();

protected:
    // The menu stays loaded for the program's whole run. A task window is deleted
    // when it closes, and names its title labels as element 1 of the control
    // arrays Label1 and Label2 ("Label1(1)"), as its design does.
    enum class Kind { Menu, Task };

    MainWindow(Kind kind, const QString& pageTitle);

    // A label of a main window: white and transparent on the blue body or band.
    template <class Label = QLabel>
    static Label* NewWhiteLabel(QWidget* container, const char* name, const Twips& place,
                                const QString& text, const QFont& font) {
        return NewLabel<Label>(container, name, place, text, font, QColor(kMainTextColour));
    }

    // The order in which Tab goes through the window's controls, the first of them
    // focused when the window opens; the header's link follows the last.
    void SetKeyboardOrder(std::initializer_list<QWidget*> controls);

    // Shows the text in this window's message dialog and returns when it is closed.
    virtual void ShowMessage(const QString& text);

    // The click on a web link: opens the maker's web site, or says why it cannot.
    void WebLink_Click();

    void closeEvent(QCloseEvent* event) override;

private:

    const Kind kind_;
};

} // namespace kestrova
