/*
 * Builds the picture and text of a message window, sizes them to each message and places the
 * window. NoticeWindow::showMessage shows the order of calls: showIcon, then sizeMessage, whose
 * result sets the window's fixed size, then placeMessageWindow, which reads that size to centre
 * the window. The font from applyMessageWindowLook must be in place before sizeMessage, because
 * the text is measured with the font the label inherits. The widgets are Qt children of the given
 * parent, which deletes them.
 */
#include "ui/MessagePanel.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <utility>

#include "ui/MessageWindowAnchor.h"

namespace korvalen {

namespace {

constexpr int IconSize = 32;
constexpr int IconOffset = 8;
// Taller than any text a message window could sensibly hold.
constexpr int UnboundedHeight = 1'000'000;

// The pictures all get the same spot, so only one may show at a time. The explicit hide() keeps a
// picture hidden when its parent is shown.
QLabel* makeIcon(QWidget* parent, QStyle::StandardPixmap which) {
    auto* image = new QLabel(parent);
    image->setGeometry(IconOffset, IconOffset, IconSize, IconSize);
    image->setPixmap(parent->style()->standardIcon(which).pixmap(IconSize, IconSize));
    image->hide();
    return image;
}

QString withLineBreaks(QString text) {
    // CR LF goes first: replacing the lone CR before it would turn "a\r\nb" into "a\n\nb", with an
    // empty line between.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

QFont messageFont() {
    const QString designed = QStringLiteral("MS Sans Serif");
    // QFont quietly substitutes a family the system lacks, so the family is looked up first.
    if (QFontDatabase::hasFamily(designed)) {
        QFont font(designed, 8);
        font.setStyleHint(QFont::SansSerif);
        return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    return font;
}

MessagePanel::MessagePanel(QWidget* parent)
    : questionIcon(makeIcon(parent, QStyle::SP_MessageBoxQuestion)),
      informationIcon(makeIcon(parent, QStyle::SP_MessageBoxInformation)),
      warningIcon(makeIcon(parent, QStyle::SP_MessageBoxWarning)),
      errorIcon(makeIcon(parent, QStyle::SP_MessageBoxCritical)),
      messageFrame(new QFrame(parent)),
      messageLabel(new QLabel(messageFrame)) {
    messageFrame->setFrameShape(QFrame::NoFrame);
    messageFrame->setGeometry(IconColumnWidth, 0, 241, 57);
    // Messages are shown as they are: no markup, and the text sits at the top left.
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    messageLabel->setGeometry(LabelLeft, LabelTop, 207, 41);
}

void MessagePanel::showIcon(MessageKind kind) {
    // The panel is reused, so the previous message's picture has to go; a kind without a case
    // leaves the icon column empty.
    for (QLabel* image : {questionIcon, informationIcon, warningIcon, errorIcon}) image->hide();
    switch (kind) {
        case MessageKind::Information:
            informationIcon->show();
            break;
        case MessageKind::Warning:
            warningIcon->show();
            break;
        case MessageKind::Error:
            errorIcon->show();
            break;
        default:
            break;
    }
}

QSize MessagePanel::sizeMessage(const QString& text) {
    const QString shown = withLineBreaks(text);
    messageLabel->setWordWrap(false);
    messageLabel->setText(shown);
    const QFontMetrics metrics = messageLabel->fontMetrics();
    const QSize natural = metrics.size(Qt::TextExpandTabs, shown);
    int width = natural.width();
    int height = natural.height();
    // A text 500 pixels wide is wrapped at 400 and only its height is measured again; the panel
    // becomes 416 wide. A text of 100 x 13 is raised to 225 x 41, which gives the panel 241 x 57.
    if (width > MaxLabelWidth) {
        messageLabel->setWordWrap(true);
        width = MaxLabelWidth;
        height =
            metrics
                .boundingRect(QRect(0, 0, MaxLabelWidth, UnboundedHeight),
                              Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextExpandTabs,
                              shown)
                .height();
    }
    width = std::max(width, MinLabelWidth);
    height = std::max(height, MinLabelHeight);
    messageLabel->setGeometry(LabelLeft, LabelTop, width, height);
    messageFrame->resize(width + 2 * LabelLeft, height + LabelTop);
    return messageFrame->size();
}

void centreOverMainWindow(QWidget& window) {
    // The outer size counts the frame, which the platform tells once the window exists.
    if (!window.testAttribute(Qt::WA_WState_Created)) window.winId();
    const QSize own = window.frameGeometry().size();
    QRect over;
    if (QWidget* main = mainWindow(); main && main != &window) {
        over = main->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    } else {
        return;
    }
    // A 300 x 100 window over a main window of 800 x 600 at (100, 50) lands at (350, 300). A
    // window wider than the main one gets a negative offset and sticks out on both sides.
    window.move(over.x() + (over.width() - own.width()) / 2,
                over.y() + (over.height() - own.height()) / 2);
}

void placeMessageWindow(QWidget& window, bool& shownBefore) {
    // The flag is set even if no screen is found below, so the next call goes through
    // centreOverMainWindow either way.
    if (std::exchange(shownBefore, true)) {
        centreOverMainWindow(window);
        return;
    }
    if (!window.testAttribute(Qt::WA_WState_Created)) window.winId();
    QScreen* screen = mainWindow() ? mainWindow()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect over = screen->availableGeometry();
    const QSize own = window.frameGeometry().size();
    window.move(over.x() + (over.width() - own.width()) / 2,
                over.y() + (over.height() - own.height()) / 2);
}

void applyMessageWindowLook(QWidget& window) {
    window.setFont(messageFont());
    QPalette palette = window.palette();
    // The automatic fill paints with the Window role, so the button colour has to be stored there.
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}

}  // namespace korvalen
