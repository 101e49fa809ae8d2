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

#include "ui/MessageDialogs.h"

namespace {

constexpr int IconSize = 32;
constexpr int IconOffset = 8;
// Taller than any text a message window could sensibly hold.
constexpr int UnboundedHeight = 1'000'000;

QLabel* MakeIcon(QWidget* parent, QStyle::StandardPixmap which) {
    auto* image = new QLabel(parent);
    image->setGeometry(IconOffset, IconOffset, IconSize, IconSize);
    image->setPixmap(parent->style()->standardIcon(which).pixmap(IconSize, IconSize));
    image->hide();
    return image;
}

QString WithLineBreaks(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

QFont MessageFont() {
    const QString designed = QStringLiteral("MS Sans Serif");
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

TMessagePanel::TMessagePanel(QWidget* parent)
    : Image1(MakeIcon(parent, QStyle::SP_MessageBoxQuestion)),
      Image2(MakeIcon(parent, QStyle::SP_MessageBoxInformation)),
      Image3(MakeIcon(parent, QStyle::SP_MessageBoxWarning)),
      Image4(MakeIcon(parent, QStyle::SP_MessageBoxCritical)),
      PanMsg(new QFrame(parent)),
      LblMessage(new QLabel(PanMsg)) {
    PanMsg->setFrameShape(QFrame::NoFrame);
    PanMsg->setGeometry(IconColumnWidth, 0, 241, 57);
    // Messages are shown as they are: no markup, and the text sits at the top left.
    LblMessage->setTextFormat(Qt::PlainText);
    LblMessage->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LblMessage->setGeometry(LabelLeft, LabelTop, 207, 41);
}

void TMessagePanel::ShowIcon(MessageKind kind) {
    for (QLabel* image : {Image1, Image2, Image3, Image4}) image->hide();
    switch (kind) {
        case MessageKind::Information:
            Image2->show();
            break;
        case MessageKind::Warning:
            Image3->show();
            break;
        case MessageKind::Error:
            Image4->show();
            break;
        default:
            break;
    }
}

QSize TMessagePanel::SizeMessage(const QString& text) {
    const QString shown = WithLineBreaks(text);
    LblMessage->setWordWrap(false);
    LblMessage->setText(shown);
    const QFontMetrics metrics = LblMessage->fontMetrics();
    const QSize natural = metrics.size(Qt::TextExpandTabs, shown);
    int width = natural.width();
    int height = natural.height();
    if (width > MaxLabelWidth) {
        LblMessage->setWordWrap(true);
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
    LblMessage->setGeometry(LabelLeft, LabelTop, width, height);
    PanMsg->resize(width + 2 * LabelLeft, height + LabelTop);
    return PanMsg->size();
}

void CentreOverMainWindow(QWidget& window) {
    // The outer size counts the frame, which the platform tells once the window exists.
    if (!window.testAttribute(Qt::WA_WState_Created)) window.winId();
    const QSize own = window.frameGeometry().size();
    QRect over;
    if (QWidget* main = MainWindow(); main && main != &window) {
        over = main->frameGeometry();
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        over = screen->availableGeometry();
    } else {
        return;
    }
    window.move(over.x() + (over.width() - own.width()) / 2,
                over.y() + (over.height() - own.height()) / 2);
}

void ApplyMessageWindowLook(QWidget& window) {
    window.setFont(MessageFont());
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Button));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
}
