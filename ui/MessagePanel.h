#pragma once

#include <QFont>
#include <QSize>
#include <QString>

#include "device/DeviceMessages.h"

class QFrame;
class QLabel;
class QWidget;

namespace korvalen {

// "MS Sans Serif" 8 pt where the system has it, otherwise the platform's general sans font at
// 8 pt; either way Greek comes out through the font's own glyphs or Qt's fallback.
QFont messageFont();

// What both message windows share: the icon column with its four pictures and the message panel
// with its label, sized to the text by one rule.
class MessagePanel {
  public:
    static constexpr int IconColumnWidth = 48;
    static constexpr int LabelLeft = 8;
    static constexpr int LabelTop = 16;
    static constexpr int MinLabelWidth = 225;
    static constexpr int MaxLabelWidth = 400;
    static constexpr int MinLabelHeight = 41;

    // Builds the pictures and the panel as children of `parent`.
    explicit MessagePanel(QWidget* parent);

    // Hides every picture, then shows the one of `kind` (information, warning, error), if any.
    void showIcon(MessageKind kind);

    // Sets the text (CR LF, LF or CR start a new line) and sizes label and panel to it: the
    // natural size, wrapped to 400 pixels when wider, at least 225 x 41; returns the panel's size.
    QSize sizeMessage(const QString& text);

    QLabel* questionIcon;     // question: never shown
    QLabel* informationIcon;  // information
    QLabel* warningIcon;      // warning
    QLabel* errorIcon;        // error
    QFrame* messageFrame;
    QLabel* messageLabel;
};

// Places `window`'s outer frame centred over the main window's outer frame (divisions truncated,
// nothing keeps it on the screen); without a main window, centred on the screen.
void centreOverMainWindow(QWidget& window);

// Places a message window for a showing: centred on the screen the first time (`shownBefore`
// false, then set), over the main window from then on.
void placeMessageWindow(QWidget& window, bool& shownBefore);

// Gives `window` the message windows' font and the button face as its background.
void applyMessageWindowLook(QWidget& window);

}  // namespace korvalen
