#include "ui/main_window.h"

#include "core/text_helpers.h"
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

const Twips kClientArea{0, 0, 9345, 7455};
// The date line keeps its right edge here, at the end of the line under it, as
// its text grows to the left.
const int kDateRightEdge = 7860 + 660;

} // namespace

MainWindow::MainWindow(Kind kind, const QString& pageTitle) : kind_(kind) {
    const bool task = kind == Kind::Task;
    const QColor white(kMainTextColour);

    // control                         name        left   top  width height  content, look
    Picture1 = NewBand(this,           "Picture1", {0,     0,   11610, 975}, kHeaderBandColour);
    Picture2 = NewImage(Picture1,      "Picture2", {240,   180, 720,   720}, "kestrova");
    Label1 = NewLabel(Picture1, task ? "Label1(1)" : "Label1", {1050, 180}, "Kestrova!",
                      Verdana(21.75, Bold), white);
    Label16 = NewLabel(Picture1,       "Label16",  {7155,  300}, "Developed by:",
                       Verdana(9, Bold | Italic), white);
    Label15 = NewLabel<ClickableLabel>(Picture1, "Label15", {6435, 540}, MakerHostName(),
                                       Verdana(9, Underline), white);
    Picture4 = NewImage(this,          "Picture4", {-195,  975, 12120, 105}, "line-gradient");
    Label2 = NewLabel(this, task ? "Label2(1)" : "Label2", {750, 1440}, pageTitle,
                      Verdana(20.25, Italic), white);
    Label3 = NewLabel(this,            "Label3",   {7860,  1530}, "Date", Verdana(14.25), white);
    Picture3 = NewImage(this,          "Picture3", {720,   1890, 7800, 105}, "line-light-blue");

    setWindowTitle("Kestrova!");
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    Paint(this, kMainBodyColour);
    if (task) setAttribute(Qt::WA_DeleteOnClose);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter,
                                    ToPixels(kClientArea).size(), screen()->availableGeometry()));

    connect(Label15, &ClickableLabel::clicked, this, &MainWindow::WebLink_Click);

    Label3->setText(QString::fromStdString(DateCaption()));
    Label3->setAlignment(Qt::AlignRight | Qt::AlignTop);
    Label3->adjustSize();
    Label3->move(ToPixels(kDateRightEdge) - Label3->width(), Label3->y());
}

void MainWindow::ShowMessage(const QString& text) { frmSplitMsg::ShowMessage(text, this); }

void MainWindow::closeEvent(QCloseEvent* event) {
    QWidget::closeEvent(event);
    if (kind_ == Kind::Task && event->isAccepted()) emit unloaded();
}

void MainWindow::WebLink_Click() {
    if (!OpenMakerWebsite()) ShowMessage(MakerWebsiteFailedMessage());
}

} // namespace kestrova
