/*
 * Paints the text cut to the widget's current width and, once keepToRightOf has set a left edge,
 * recomputes the geometry each time the watched parent resizes.
 */
#include "ui/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

namespace korvalen {

namespace {

constexpr int RightMargin = 4;

}  // namespace

ElidedLabel::ElidedLabel(QWidget* parent) : QWidget(parent) {
    if (parent) parent->installEventFilter(this);
}

void ElidedLabel::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    setToolTip(text);
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text_, Qt::ElideRight, width());
}

void ElidedLabel::keepToRightOf(int left) {
    left_ = left;
    fitToParent();
}

QSize ElidedLabel::sizeHint() const {
    return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
}

bool ElidedLabel::eventFilter(QObject* watched, QEvent* event) {
    // The base class's result is returned either way, so the parent still gets its own resize
    // event.
    if (watched == parentWidget() && event->type() == QEvent::Resize) fitToParent();
    return QWidget::eventFilter(watched, event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shownText());
}

void ElidedLabel::fitToParent() {
    const QWidget* parent = parentWidget();
    // A negative left_, as before the first keepToRightOf, leaves the geometry alone.
    if (left_ < 0 || !parent) return;
    // With left_ 100, a parent 300 wide gives a width of 196; a parent narrower than left_ plus
    // the margin gives 0, not a negative width.
    setGeometry(left_, 0, std::max(0, parent->width() - left_ - RightMargin), parent->height());
}

}  // namespace korvalen
