// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/main_window.h"

#include "core/platform/text_helpers.h"
#include "ui/accessible_factory.h"
#include "ui/artwork.h"
#include "ui/clickable_label.h"
#include "ui/controls.h"
#include "ui/frmSplitMsg.h"
#include "ui/maker_website.h"

#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace kestrova {

namespace {

// Builds the frame that the main windows share and handles their closing, tab order, messages and
// web link. The constructor makes the header, page title and date line from places in twips, then
// fixes the window's size and centres it. A derived constructor adds its own controls and calls
// SetKeyboardOrder once they exist. Kind decides whether closing deletes the window and emits
// unloaded.
const Twips kClientArea{0, 0, 9345, 7455};
// The date line keeps its right edge here, at the end of the line under it, as
// its text grows to the left.
const int kDateRightEdge = 7860 + 660;

} // namespace

MainWindow::MainWindow(Kind kind, const QString& pageTitle) : kind_(kind) {
    InstallAccessibleFactory();
    const bool task = kind == Kind::Task;
    const char* titleName = task ? "Label1(1)" : "Label1";
    const char* pageTitleName = task ? "Label2(1)" : "Label2";
    const QFont title = Verdana(21.75, Bold);
    const QFont developer = Verdana(9, Bold | Italic);
    const QFont link = Verdana(9, Underline);
    const QFont page = Verdana(20.25, Italic);
    const QFont date = Verdana(14.25);
    const auto NewClickable = NewWhiteLabel<ClickableLabel>;
    setPalette(DesignPalette(kMainBodyColour));

    // control               in        name           left  top   width  height  look
    Picture1 = NewBand(      this,     "Picture1",    {0,    0,    11610, 975}, kHeaderBandColour);
    Picture2 = NewImage(     Picture1, "Picture2",    {240,  180,  720,   720}, "kestrova");
    Label1 = NewWhiteLabel(  Picture1, titleName,     {1050, 180},  "Kestrova!", title);
    Label16 = NewWhiteLabel( Picture1, "Label16",     {7155, 300},  "Developed by:", developer);
    Label15 = NewClickable(  Picture1, "Label15",     {6435, 540},  MakerHostName(), link);
    Picture4 = NewImage(     this,     "Picture4",    {-195, 975,  12120, 105}, "line-gradient");
    Label2 = NewWhiteLabel(  this,     pageTitleName, {750,  1440}, pageTitle, page);
    Label3 = NewWhiteLabel(  this,     "Label3",      {7860, 1530}, "Date", date);
    Picture3 = NewImage(     this,     "Picture3",    {720,  1890, 7800,  105}, "line-light-blue");

    setWindowTitle("Kestrova!");
    setWindowIcon(ProgramIcon());
    // CustomizeWindowHint switches off the default title bar hints, so only the ones listed apply.
    // The maximize button is not among them, in keeping with the fixed size.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    Paint(this, kMainBodyColour);
    // frmStart creates task windows with a plain new and keeps no pointer, so this attribute is
    // what frees them. A task window must therefore be created on the heap.
    if (task) setAttribute(Qt::WA_DeleteOnClose);
    // Fixed: the layout does not follow a resized frame.
    setFixedSize(ToPixels(kClientArea).size());
    // availableGeometry() leaves out areas such as the taskbar, so the window is centred in the
    // space that is really free.
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                    ToPixels(kClientArea).size(), screen()->availableGeometry()));

    connect(Label15, &ClickableLabel::clicked, this, &MainWindow::WebLink_Click);
    Label15->TakeKeyboard(Label15->text(), ClickableLabel::Kind::Link);
    setAccessibleName("Kestrova! - " + pageTitle);

    Label3->setText(QString::fromStdString(DateCaption()));
    Label3->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label3->adjustSize();
    // Must follow adjustSize(), since it needs the width of the final text. The edge is 7860 + 660
    // = 8520 twips, which is also where Picture3 ends: 720 + 7800.
    Label3->move(ToPixels(kDateRightEdge) - Label3->width(), Label3->y());
}

// Links neighbours in pairs: for a, b, c it sets a to b, b to c and c to Label15. An empty list
// changes neither the order nor the focus.
void MainWindow::SetKeyboardOrder(std::initializer_list<QWidget*> controls) {
    QWidget* last = nullptr;
    for (QWidget* control : controls) {
        if (last) setTabOrder(last, control);
        last = control;
    }
    // The header's link comes last, after the window's own controls.
    if (last) setTabOrder(last, Label15);
    if (controls.size() > 0) (*controls.begin())->setFocus();
}

void MainWindow::ShowMessage(const QString& text) { frmSplitMsg::ShowMessage(text, this); }

// unloaded goes out while the window still exists, since its deletion follows the close event.
// QWidget::closeEvent accepts the event, so a derived window that wants to refuse closing must
// decide before calling this, or the menu will already have come back.
void MainWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (kind_ == Kind::Task && event->isAccepted()) emit unloaded();
}

void MainWindow::WebLink_Click() {
    if (!OpenMakerWebsite()) ShowMessage(MakerWebsiteFailedMessage());
}

} // namespace kestrova
