// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/frmStart.h"

#include "ui/clickable_label.h"
#include "ui/controls.h"
#include "ui/frmChecksum.h"
#include "ui/frmJoin.h"
#include "ui/frmNotice.h"
#include "ui/frmSplit.h"
#include "ui/maker_website.h"

#include <QLabel>
#include <QTimer>

namespace kestrova {

// Shows the menu and swaps it for a task window on demand. Each picture and its caption share one
// slot, and the three task slots go through OpenTaskWindow, which hides the menu until the task
// window's unloaded signal brings it back through TaskWindow_Unload. A timer started at the end of
// construction opens the legal notice once.
frmStart::frmStart() : MainWindow(Kind::Menu, "Main Menu") {
    const QFont caption = Verdana(11.25);
    const QFont footer = Verdana(12, Bold | Italic);
    const auto NewButtonImage = NewImage<ClickableLabel>;
    const auto NewCaption = NewWhiteLabel<ClickableLabel>;

    // control                 in        name         left  top   width  height  look
    Picture5 = NewButtonImage( this,     "Picture5",  {1770, 2805, 720,   720}, "menu-split");
    Label5 = NewCaption(       this,     "Label5",    {2640, 2895}, "Split Files", caption);
    Picture6 = NewButtonImage( this,     "Picture6",  {5550, 2805, 720,   720}, "menu-join");
    Label6 = NewCaption(       this,     "Label6",    {6345, 2895}, "Join Files", caption);
    Picture7 = NewButtonImage( this,     "Picture7",  {1830, 5025, 720,   720}, "menu-checksum");
    Label4 = NewCaption(       this,     "Label4",    {2640, 4995}, "Checksum", caption);
    Picture10 = NewButtonImage(this,     "Picture10", {5550, 5025, 720,   720}, "menu-exit");
    Label7 = NewCaption(       this,     "Label7",    {6345, 4995}, "Exit", caption);
    // The band ends exactly at the bottom of the window: 6900 + 555 = 7455, the height of the
    // client area. Label8 is a child of the band, so its top of 135 is counted from the band and
    // lies at 7035 in the window.
    Picture8 = NewBand(        this,     "Picture8",  {0,    6900, 11610, 555}, kHeaderBandColour);
    Label8 = NewCaption(       Picture8, "Label8",    {840,  135},
                               "More software available at " + MakerHostName(), footer);
    Picture9 = NewImage(       this,     "Picture9",  {-195, 6870, 12120, 105}, "line-gradient");
    // The line lies over the band's top edge, as the header's line lies under its band.
    Picture9->raise();

    connect(Picture5, &ClickableLabel::clicked, this, &frmStart::SplitFiles_Click);
    connect(Label5, &ClickableLabel::clicked, this, &frmStart::SplitFiles_Click);
    connect(Picture6, &ClickableLabel::clicked, this, &frmStart::JoinFiles_Click);
    connect(Label6, &ClickableLabel::clicked, this, &frmStart::JoinFiles_Click);
    connect(Picture7, &ClickableLabel::clicked, this, &frmStart::Checksum_Click);
    connect(Label4, &ClickableLabel::clicked, this, &frmStart::Checksum_Click);
    connect(Picture10, &ClickableLabel::clicked, this, &frmStart::Exit_Click);
    connect(Label7, &ClickableLabel::clicked, this, &frmStart::Exit_Click);
    connect(Label8, &ClickableLabel::clicked, this, &frmStart::WebLink_Click);

    // Only the pictures take the keyboard, each named by its caption's text, so a menu entry is
    // one Tab stop although two controls react to the mouse.
    Picture5->TakeKeyboard(Label5->text());
    Picture6->TakeKeyboard(Label6->text());
    Picture7->TakeKeyboard(Label4->text());
    Picture10->TakeKeyboard(Label7->text());
    Label8->TakeKeyboard(Label8->text(), ClickableLabel::Kind::Link);
    SetKeyboardOrder({Picture5, Picture6, Picture7, Picture10, Label8});

    // Timeouts arrive only once the event loop runs, so the notice opens after this constructor
    // has returned. Running its exec() here would hold up construction until the user closed it.
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &frmStart::Timer1_Timer);
    Timer1->start();
}

// The new window has no parent and no pointer to it is kept: MainWindow sets a task window to
// delete itself when it closes.
void frmStart::SplitFiles_Click() { OpenTaskWindow(new frmSplit); }

void frmStart::JoinFiles_Click() { OpenTaskWindow(new frmJoin); }

void frmStart::Checksum_Click() { OpenTaskWindow(new frmChecksum); }

void frmStart::Exit_Click() { close(); }

// The timer repeats, and exec() runs an event loop of its own. Without stopping it first, a
// further notice would open every 50 ms on top of this one.
void frmStart::Timer1_Timer() {
    Timer1->stop();
    frmNotice notice(this);
    notice.exec();
}

// Runs inside the task window's closeEvent, while that window is still visible, so the menu is
// back before the other disappears.
void frmStart::TaskWindow_Unload() { show(); }

// The new window is shown before the menu hides, so there is no moment without a visible window.
// The connection is made first so that no close can go unnoticed, which would leave the menu
// hidden.
void frmStart::OpenTaskWindow(MainWindow* window) {
    connect(window, &MainWindow::unloaded, this, &frmStart::TaskWindow_Unload);
    window->show();
    hide();
}

} // namespace kestrova
