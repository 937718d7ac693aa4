// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The windows under a dark desktop theme: every text the design draws dark on a
// light ground stays dark on light, whatever colours the desktop gives.
#include "tests/ui/task_window_testing.h"
#include "ui/frmChecksum.h"
#include "ui/frmJoinSummary.h"
#include "ui/frmNotice.h"
#include "ui/frmSplit.h"
#include "ui/frmSplitMsg.h"
#include "ui/frmSplitProg.h"
#include "ui/frmSplitSummary.h"
#include "ui/replace_question.h"
#include "ui/text_progress_bar.h"

#include <QComboBox>
#include <QHash>
#include <QLineEdit>
#include <QtTest>

#include <memory>

using namespace kestrova;

namespace {

// The colours a dark desktop theme gives the application: light texts on dark grounds.
QPalette DarkDesktop() {
    const QColor light(238, 238, 236), dark(36, 36, 36), darker(24, 24, 24);
    // The constructor takes window text, button, light, dark, mid, text, bright text, base and
    // window, in that order. Texts come out near 238, the window's ground at 36 and the ground of
    // text boxes at 24.
    QPalette palette(light, dark, QColor(60, 60, 60), darker, QColor(48, 48, 48), light, Qt::white,
                     darker, dark);
    // The constructor above has no parameter for the button text, so this role is set by name;
    // initTestCase reads it back to prove that the palette is in force.
    palette.setColor(QPalette::ButtonText, light);
    return palette;
}

// The lightness of the darkest colour drawn where the control lies in its window,
// and of the colour drawn most there: its ground.
std::pair<int, int> DarkestAndGround(QWidget* control) {
    // The whole window is drawn, not the control alone, so that a label without a ground of its
    // own is measured on what lies behind it. grab() draws a window that was not shown, so no test
    // here has to show one.
    QWidget* window = control->window();
    const QImage image = window->grab().toImage();
    // The control's place in window coordinates serves as pixel positions in the image, which
    // holds at one image pixel per unit. QRect's bottom() and right() still belong to the
    // rectangle, hence the <= in both loops.
    const QRect place(control->mapTo(window, QPoint(0, 0)), control->size());
    int darkest = 255;
    QHash<QRgb, int> counts;
    for (int y = place.top(); y <= place.bottom(); ++y)
        for (int x = place.left(); x <= place.right(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            darkest = std::min(darkest, colour.lightness());
            ++counts[colour.rgb()];
        }
    // rgb() gives opaque values, so 0 is no key of the hash and counts as 0 times seen: the first
    // colour visited replaces it. An empty control leaves 0, a black ground, which fails the test.
    QRgb ground = 0;
    for (auto count = counts.cbegin(); count != counts.cend(); ++count)
        if (count.value() > counts.value(ground)) ground = count.key();
    return {darkest, QColor(ground).lightness()};
}

} // namespace

// Each row builds one window under the dark palette that main installs, measures one named control
// and leaves the window to cleanup(), which runs after failed rows too.
class DarkThemeTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> window;

private slots:
    // Without the dark palette every row could pass and prove nothing. The palette's button text
    // has a lightness of about 237, above the 200 asked for.
    void initTestCase() { QVERIFY(QApplication::palette().color(QPalette::ButtonText).lightness() > 200); }
    void cleanup() { window.reset(); }

    void darkTextsStayDarkOnTheirLightGround_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("control");
        for (const char* control : {"Label1", "Label2", "Label3", "Label5", "Label14"})
            QTest::addRow("frmNotice %s", control) << "frmNotice" << control;
        for (const char* control : {"Label1", "Label2", "Text1", "Label19", "Label14"})
            QTest::addRow("frmSplitSummary %s", control) << "frmSplitSummary" << control;
        for (const char* control : {"Label19", "Label14"})
            QTest::addRow("frmJoinSummary %s", control) << "frmJoinSummary" << control;
        for (const char* control : {"Label1", "Label2", "Label14"})
            QTest::addRow("frmSplitMsg %s", control) << "frmSplitMsg" << control;
        for (const char* control : {"Label1", "Label2", "Label19", "Label14"})
            QTest::addRow("ReplaceQuestion %s", control) << "ReplaceQuestion" << control;
        for (const char* control : {"Label1", "vbalProgressBar1"})
            QTest::addRow("frmSplitProg %s", control) << "frmSplitProg" << control;
        for (const char* control : {"openfile", "splsize", "Combo1"})
            QTest::addRow("frmSplit %s", control) << "frmSplit" << control;
        for (const char* control : {"splsize", "splnum"})
            QTest::addRow("frmChecksum %s", control) << "frmChecksum" << control;
    }
    void darkTextsStayDarkOnTheirLightGround() {
        QFETCH(QString, kind);
        QFETCH(QString, control);
        QLineEdit openfile, savefile;
        QComboBox speed;
        if (kind == "frmNotice") window = std::make_unique<frmNotice>();
        if (kind == "frmSplitSummary") window = std::make_unique<frmSplitSummary>();
        if (kind == "frmJoinSummary") window = std::make_unique<frmJoinSummary>();
        if (kind == "frmSplitMsg") window = std::make_unique<frmSplitMsg>();
        if (kind == "ReplaceQuestion") window = std::make_unique<ReplaceQuestion>("/home/ann/inbox/report.pdf");
        if (kind == "frmSplitProg")
            window = std::make_unique<frmSplitProg>(nullptr, SplitRunInputs{&openfile, &savefile, &speed});
        if (kind == "frmSplit") window = std::make_unique<frmSplit>();
        if (kind == "frmChecksum") window = std::make_unique<frmChecksum>();
        // A kind that matches none of the names above leaves the pointer null and stops the row
        // here.
        QVERIFY(window);
        auto* shown = window->findChild<QWidget*>(control);
        QVERIFY2(shown, qPrintable(control));
        // Text where the design leaves the box or bar empty, to see its colour.
        if (auto* box = qobject_cast<QLineEdit*>(shown)) box->setText("8/8 WWW");
        if (auto* bar = qobject_cast<TextProgressBar*>(shown)) {
            bar->setFormat("8/8 WWW");
            bar->setValue(50);
        }
        // Only a label whose text is still its own name gets new text; labels with a real caption
        // are measured with that.
        if (auto* label = qobject_cast<QLabel*>(shown); label && label->text() == "Label2")
            label->setText("WWW");

        // The band's orange, (255, 128, 0), has a lightness midway between its largest and
        // smallest channel, about 128, so it just meets the bound below. A ground taken from the
        // theme would give 24 or 36.
        const auto [darkest, ground] = DarkestAndGround(shown);

        // The orange title band is the darkest ground the design has.
        QVERIFY2(ground >= 128, qPrintable(QString("ground %1").arg(ground)));
        // Smoothed strokes need not reach full black, which the 60 allows for. The theme's light
        // text on a light ground would leave nothing so dark.
        QVERIFY2(darkest < 60, qPrintable(QString("darkest %1").arg(darkest)));
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setAttribute(Qt::AA_Use96Dpi, true);
    // Set before the tests run, so that every window they make starts from these colours.
    QApplication::setPalette(DarkDesktop());
    DarkThemeTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "dark_theme_test.moc"
