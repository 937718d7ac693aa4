// A progress bar that draws the text it was given over its fill, whatever the
// style of the desktop.
#pragma once

#include <QProgressBar>

namespace kestrova {

class TextProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TextProgressBar(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kestrova
