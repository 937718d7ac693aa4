// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "ui/controls.h"

#include "ui/artwork.h"
#include "ui/drop_down.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLineEdit>
#include <QPalette>

namespace kestrova {

// Builds and styles the controls that the windows lay out in twips. The templates in the header
// create a widget of the wanted class and pass it to the matching SetUp function here, which
// names, places, fonts and colours it; bands, drop-downs and badges are made here directly. Each
// new control is a child of its container, which places it in the container's own coordinates and
// deletes it with the container. Colours are set by copying a widget's palette, changing one role
// and setting it back, which keeps the other roles.
QRect ToPixels(const Twips& place) {
    // Each value is rounded towards zero on its own: a left of 10 and a width of 10 both give 0
    // pixels, although the right edge at 20 twips would give 1.
    return {ToPixels(place.left), ToPixels(place.top), ToPixels(place.width),
            ToPixels(place.height)};
}

QColor ButtonTextColour() { return Qt::black; }

QPalette DesignPalette(QColor body) {
    const QColor black(Qt::black), white(Qt::white), face(240, 240, 240);
    // The constructor takes its colours by position: window text, button, light, dark, mid, text,
    // bright text, base and window, the last being the body.
    QPalette palette(black, face, white, QColor(160, 160, 160), QColor(160, 160, 160), black,
                     white, white, body);
    palette.setColor(QPalette::ButtonText, black);
    palette.setColor(QPalette::ToolTipBase, QColor(255, 255, 225));
    palette.setColor(QPalette::ToolTipText, black);
    palette.setColor(QPalette::Highlight, QColor(0, 120, 215));
    palette.setColor(QPalette::HighlightedText, white);
    palette.setColor(QPalette::PlaceholderText, QColor(120, 120, 120));
    palette.setColor(QPalette::Link, QColor(0, 0, 255));
    // Has to follow the ButtonText line above: setColor without a group sets the disabled group as
    // well and would turn this grey back to black.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, QColor(120, 120, 120));
    return palette;
}

namespace {

QFont WithStyle(QFont font, double points, int style) {
    font.setPointSizeF(points);
    // Style is a set of bits: Bold | Italic is 3, which turns bold and italic on and underline
    // off.
    font.setBold((style & Bold) != 0);
    font.setItalic((style & Italic) != 0);
    font.setUnderline((style & Underline) != 0);
    return font;
}

} // namespace

QFont Verdana(double points, int style) { return WithStyle(QFont("Verdana"), points, style); }

QFont Tahoma(double points, int style) { return WithStyle(QFont("Tahoma"), points, style); }

void Paint(QWidget* widget, QColor colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // A plain child widget does not fill its own background by default; without this a band would
    // show its container's colour.
    widget->setAutoFillBackground(true);
}

QWidget* NewBand(QWidget* container, const char* name, const Twips& place, QColor colour) {
    auto* band = new QWidget(container);
    band->setObjectName(name);
    band->setGeometry(ToPixels(place));
    Paint(band, colour);
    return band;
}

void MakeReadOnlyText(QLineEdit* box, QLabel* heading) {
    box->setReadOnly(true);
    // Out of the Tab order, which is for what the user fills in; a click still
    // focuses the text, to select it.
    box->setFocusPolicy(Qt::ClickFocus);
    heading->setBuddy(box);
    // The name is copied once, so the heading needs its text before this call, and a later change
    // of the heading does not reach it.
    box->setAccessibleName(NameFromCaption(heading->text()));
}

QString NameFromCaption(const QString& caption) {
    QString name = caption.trimmed();
    while (name.endsWith(':') || name.endsWith('.')) name.chop(1);
    // Chopping can uncover a space: "Save to :" becomes "Save to " and only then "Save to".
    return name.trimmed();
}

QComboBox* NewDropDown(QWidget* container, const char* name, const Twips& place,
                       const QStringList& items, const QString& text, const QFont& font) {
    auto* list = new DropDown(container);
    list->setObjectName(name);
    list->setGeometry(ToPixels(place));
    list->setFont(font);
    list->setEditable(true);
    // A typed text is used as it stands; it does not become an item of the list.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(items);
    // Comes after addItems, since filling an empty list makes its first item current and would
    // replace the text. The list has to be editable by now for a text that matches no item to be
    // taken.
    list->setCurrentText(text);
    return list;
}

QLabel* NewStepBadge(QWidget* container, const char* name, const Twips& place,
                     const QString& digit, const char* digitName) {
    QLabel* badge = NewImage(container, name, place, "step-badge");
    // The badge is the digit's container, so 225 and 120 twips put it 15 and 8 pixels from the
    // badge's corner; with no width given, the label fits itself to the digit.
    NewLabel(badge, digitName, {225, 120}, digit, Verdana(18, Bold), QColor(kMainTextColour));
    return badge;
}

namespace detail {

void SetUpTextBox(QLineEdit* box, const char* name, const Twips& place, const QString& text,
                  const QFont& font, QColor background) {
    box->setObjectName(name);
    box->setText(text);
    box->setGeometry(ToPixels(place));
    box->setFont(font);
    box->setFrame(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, background);
    box->setPalette(palette);
}

void SetUpInputBox(QLineEdit* box, const char* name, const Twips& place, const QFont& font,
                   int maxLength) {
    box->setObjectName(name);
    box->setGeometry(ToPixels(place));
    box->setFont(font);
    if (maxLength > 0) box->setMaxLength(maxLength);
    // A pasted path often ends in a line break, which no file name holds.
    QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& text) {
        if (!text.contains('\n') && !text.contains('\r')) return;
        QString trimmed = text;
        trimmed.remove('\r').remove('\n');
        // setText does not emit textEdited, so this does not call itself again. It does put the
        // cursor at the end, which is why text without line breaks returns early.
        box->setText(trimmed);
    });
}

void SetUpLabel(QLabel* label, const char* name, const Twips& place, const QString& text,
                const QFont& font, QColor colour) {
    label->setObjectName(name);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setText(text);
    if (place.width > 0) {
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setGeometry(ToPixels(place));
    } else {
        // Slanted letters such as an italic "J" reach out of the text's box; room on
        // both sides keeps them whole while the text stays where the design puts it.
        const int slant = font.italic() ? QFontInfo(font).pixelSize() / 5 : 0;
        label->setContentsMargins(slant, 0, slant, 0);
        label->move(ToPixels(place.left) - slant, ToPixels(place.top));
        // Last, because the size it works out depends on the font, the text and the margins set
        // before.
        label->adjustSize();
    }
}

void SetUpImage(QLabel* image, const char* name, const Twips& place, const char* picture) {
    const QRect pixels = ToPixels(place);
    image->setObjectName(name);
    image->setGeometry(pixels);
    // The picture is requested at the label's own pixel size, so that it fills the label without
    // scaling.
    image->setPixmap(Artwork(picture, pixels.size()));
}

} // namespace detail

} // namespace kestrova
