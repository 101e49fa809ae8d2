#pragma once

#include <QString>
#include <QWidget>

namespace korvalen {

// One line of text that never pushes its neighbours: what does not fit is cut with an ellipsis
// and the whole text is the tooltip. Placed with keepToRightOf, it fills its parent from a given
// x to the right edge, text aligned right, and follows the parent's width.
class ElidedLabel : public QWidget {
    Q_OBJECT

  public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    // The text as painted at the current width.
    QString shownText() const;

    void keepToRightOf(int left);

    QSize sizeHint() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void fitToParent();

    QString text_;
    int left_ = -1;
};

}  // namespace korvalen
