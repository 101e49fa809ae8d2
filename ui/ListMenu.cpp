#include "ui/ListMenu.h"

#include <QActionGroup>
#include <QComboBox>

namespace korvalen {

ListMenu::ListMenu(const QString& title, QWidget* parent) : QMenu(title, parent) {
    connect(this, &QMenu::aboutToShow, this, &ListMenu::fill);
}

void ListMenu::follow(QComboBox* list, EntryFilter offered, std::function<void()> beforeFill) {
    list_ = list;
    offered_ = std::move(offered);
    beforeFill_ = std::move(beforeFill);
}

void ListMenu::fill() {
    if (beforeFill_) beforeFill_();
    clear();  // deletes the items it made; the trailing ones are another's
    delete group_;
    group_ = nullptr;
    if (!list_) return;
    auto* group = group_ = new QActionGroup(this);
    bool separatorDue = false;
    for (int index = 0; index < list_->count(); ++index) {
        const bool separator =
            list_->itemData(index, Qt::AccessibleDescriptionRole).toString() == u"separator";
        if (separator) {
            separatorDue = !actions().isEmpty();
            continue;
        }
        if (index != list_->currentIndex() && offered_ && !offered_(index)) continue;
        if (separatorDue) addSeparator();
        separatorDue = false;
        const QString text = list_->itemText(index);
        auto* item = addAction(QString(text).replace(u'&', QStringLiteral("&&")));
        item->setCheckable(true);
        item->setChecked(index == list_->currentIndex());
        group->addAction(item);
        connect(item, &QAction::triggered, this, [list = list_, index, text] {
            // The list may have changed under the open menu: the entry is found by its text.
            const int chosen = list->itemText(index) == text ? index : list->findText(text);
            if (chosen < 0) return;
            list->setCurrentIndex(chosen);
            // The user chose this entry, as in the list: whoever follows the list's choices
            // hears of it the same way.
            emit list->activated(chosen);
        });
    }
    if (!trailing_.isEmpty()) {
        addSeparator();
        addActions(trailing_);
    }
}

}  // namespace korvalen
