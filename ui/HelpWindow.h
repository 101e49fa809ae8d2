#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include "ui/GuideText.h"

class QLabel;
class QLineEdit;
class QTextBrowser;
class QToolButton;
class QTreeWidget;

namespace korvalen {

// The user guide, inside the program and offline: the Greek guide's Markdown, built into the
// program's resources, in a QTextBrowser with its contents beside it, a search field and
// back/forward. A QTextBrowser over the one Markdown file, rather than Qt Help: Qt Help would need
// the guide converted to HTML and compiled into a help collection at build time (qhelpgenerator,
// another package) and Qt's help engine and SQLite index at run time, for a guide of one page;
// the browser shows the same Markdown that the repository and the package show, as it is.
class HelpWindow : public QWidget {
    Q_OBJECT

  public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Scrolls to the place marked `name` (a heading or a row of the messages table) and selects
    // its text; an unknown or empty name leaves the view where it is. Recorded for «Πίσω».
    void goToPlace(const QString& name);
    const GuideText& guide() const { return guide_; }
    QTextBrowser* browser() const { return browser_; }

    // Finds `text` after the selection, from the top again when it is not found below; false when
    // the guide does not hold it.
    bool findNext(const QString& text);
    void goBack();
    void goForward();

  private:
    void buildContents();
    void fitImages();
    int placePosition(const GuideText::Place& place) const;
    void goToRange(int position, int length);
    void recordPosition();
    void updateHistoryButtons();
    void followLink(const QUrl& url);

    GuideText guide_;
    QTextBrowser* browser_;
    QTreeWidget* contents_;
    QLineEdit* searchField_;
    QLabel* searchResult_;
    QToolButton* backButton_;
    QToolButton* forwardButton_;
    QList<int> back_;     // scroll positions to go back to, the newest last
    QList<int> forward_;  // scroll positions «Μπροστά» returns to, the newest last
};

// The guide's Markdown from the program's resources.
QString guideMarkdown();

// Opens the program's one help window (made on first use, kept afterwards) at the place `anchor`
// names, or where it was.
HelpWindow* showGuide(QWidget* parent, const QString& anchor = {});

// Opens the guide at the row of the messages table that describes `message`; at the table's
// heading when no row does.
HelpWindow* showGuideForMessage(QWidget* parent, const QString& message);

}  // namespace korvalen
