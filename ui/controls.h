// SPDX-FileCopyrightText: 2026 The Kestrova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The vocabulary of the window layouts: places in twips, the program's colours
// and fonts, and one function per kind of control, so that each window can write
// its controls down the way its design table lists them.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPalette>
#include <QRect>
#include <QString>
#include <QStringList>

class QComboBox;
class QLineEdit;

namespace kestrova {

// A place as the designs give it, in twips: left, top and, where the design
// fixes them, width and height. 15 twips make one pixel.
struct Twips {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

constexpr int ToPixels(int twips) { return twips / 15; }
QRect ToPixels(const Twips& place);

// A colour as the designs store it, blue-green-red (&H00BBGGRR&).
constexpr QRgb FromBgr(unsigned bgr) {
    return qRgb(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

inline constexpr QRgb kMainBodyColour = FromBgr(0x00DC7E5A);   // 90, 126, 220
inline constexpr QRgb kHeaderBandColour = FromBgr(0x009B2F00); // 0, 47, 155
inline constexpr QRgb kMainTextColour = FromBgr(0x00FFFFFF);   // 255, 255, 255
inline constexpr QRgb kDialogBodyColour = FromBgr(0x00FFF7EE); // 238, 247, 255
inline constexpr QRgb kTitleBandColour = FromBgr(0x000080FF);  // 255, 128, 0

// The button-text colour in which the dialogs draw their labels: black, as in the
// standard colour scheme the design was drawn in, whatever the desktop's theme.
QColor ButtonTextColour();

// The standard light scheme's colours on the given body colour. Set on each window,
// so that a dark desktop theme cannot draw light text on the design's light grounds
// (text boxes, lists, check boxes, tooltips).
QPalette DesignPalette(QColor body);

enum FontStyle { Plain = 0, Bold = 1, Italic = 2, Underline = 4 };

// Asked for by name; the system's font matching picks a stand-in where it is missing.
QFont Verdana(double points, int style = Plain);
QFont Tahoma(double points, int style = Plain);

// Fills a window or band with one colour.
void Paint(QWidget* widget, QColor colour);

// A borderless band of one colour that holds other controls.
QWidget* NewBand(QWidget* container, const char* name, const Twips& place, QColor colour);

// A transparent label. Without a width it is sized to its text; with one, the
// text wraps at word boundaries inside the place and what does not fit is cut off.
template <class Label = QLabel>
Label* NewLabel(QWidget* container, const char* name, const Twips& place, const QString& text,
                const QFont& font, QColor colour);

// An image showing one picture of the artwork, drawn at the place's size, with
// whatever lies behind it showing through its transparent parts.
template <class Image = QLabel>
Image* NewImage(QWidget* container, const char* name, const Twips& place, const char* picture);

// A borderless text box on the given background.
template <class Box = QLineEdit>
Box* NewTextBox(QWidget* container, const char* name, const Twips& place, const QString& text,
                const QFont& font, QColor background);

// An empty, framed text box for the user's input; `maxLength` 0 sets no limit.
// Line breaks typed or pasted into it are dropped.
template <class Box = QLineEdit>
Box* NewInputBox(QWidget* container, const char* name, const Twips& place, const QFont& font,
                 int maxLength = 0);

// Makes `box` a read-only text for a result the window shows: typing does not
// change it and Tab passes it by, but a click selects in it and Ctrl+C copies.
// Screen readers read it under its heading's text, `heading` being its buddy; an
// ElidedField, they cannot change either.
void MakeReadOnlyText(QLineEdit* box, QLabel* heading);

// A caption as a control's name: without the colon or dots it ends in.
QString NameFromCaption(const QString& caption);

// A drop-down list whose text the user may also type; it starts with `text`.
QComboBox* NewDropDown(QWidget* container, const char* name, const Twips& place,
                       const QStringList& items, const QString& text, const QFont& font);

// A step badge: the green disc with a white digit in Verdana 18 pt bold, at 225,
// 120 twips inside it. The digit's label takes `digitName` where the design names it.
QLabel* NewStepBadge(QWidget* container, const char* name, const Twips& place,
                     const QString& digit, const char* digitName = "");

namespace detail {
void SetUpTextBox(QLineEdit* box, const char* name, const Twips& place, const QString& text,
                  const QFont& font, QColor background);
void SetUpInputBox(QLineEdit* box, const char* name, const Twips& place, const QFont& font,
                   int maxLength);
void SetUpLabel(QLabel* label, const char* name, const Twips& place, const QString& text,
                const QFont& font, QColor colour);
void SetUpImage(QLabel* image, const char* name, const Twips& place, const char* picture);
} // namespace detail

template <class Label>
Label* NewLabel(QWidget* container, const char* name, const Twips& place, const QString& text,
                const QFont& font, QColor colour) {
    auto* label = new Label(container);
    detail::SetUpLabel(label, name, place, text, font, colour);
    return label;
}

template <class Box>
Box* NewTextBox(QWidget* container, const char* name, const Twips& place, const QString& text,
                const QFont& font, QColor background) {
    auto* box = new Box(container);
    detail::SetUpTextBox(box, name, place, text, font, background);
    return box;
}

template <class Box>
Box* NewInputBox(QWidget* container, const char* name, const Twips& place, const QFont& font,
                 int maxLength) {
    auto* box = new Box(container);
    detail::SetUpInputBox(box, name, place, font, maxLength);
    return box;
}

template <class Image>
Image* NewImage(QWidget* container, const char* name, const Twips& place, const char* picture) {
    auto* image = new Image(container);
    detail::SetUpImage(image, name, place, picture);
    return image;
}

} // namespace kestrova
