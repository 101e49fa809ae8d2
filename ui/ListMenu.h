#pragma once

#include <QMenu>
#include <functional>

class QActionGroup;
class QComboBox;

namespace korvalen {

// A menu of a list's entries as radio items, kept in step with the list: it is made again each
// time it opens, the list's current entry is the checked one, and choosing an item chooses that
// entry as a choice in the list itself does. The list's separators are the menu's.
class ListMenu : public QMenu {
    Q_OBJECT

  public:
    using EntryFilter = std::function<bool(int index)>;

    ListMenu(const QString& title, QWidget* parent = nullptr);

    // The list it follows; only the entries `offered` accepts are items (all without it), and the
    // current entry always is. `beforeFill` runs first each time (the list may be refreshed).
    void follow(QComboBox* list, EntryFilter offered = {}, std::function<void()> beforeFill = {});
    // Items that are not the list's entries, after them (say, one that opens the whole list).
    void setTrailingActions(QList<QAction*> actions) { trailing_ = std::move(actions); }

  private:
    void fill();

    QComboBox* list_ = nullptr;
    EntryFilter offered_;
    std::function<void()> beforeFill_;
    QList<QAction*> trailing_;
    QActionGroup* group_ = nullptr;
};

}  // namespace korvalen
