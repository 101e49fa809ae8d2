/*
 * Shows the guide as one document and moves around in it by character position. The constructor
 * parses the Markdown and loads it without its marks into the browser; only then can it shrink
 * wide images and build the contents tree from the headings. A jump to a name goes from goToPlace
 * to placePosition, which finds the place by its text, and on to goToRange, which selects and
 * scrolls. History is two stacks of scroll values, back_ and forward_. showGuide keeps one window
 * for its callers, and showGuideForMessage turns a message into the name to open.
 */
#include "ui/HelpWindow.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "ui/AboutBox.h"

namespace korvalen {

namespace {

const QString GuideFolder = QStringLiteral(":/korvalen/guide");
const QString GuideFile = QStringLiteral(":/korvalen/guide/odigos.md");
// The heading of the messages table: where a message that no row describes leads.
const QString MessagesPlace = QStringLiteral("minimata");
// Screenshots wider than this are shown smaller, so the page needs no sideways scrolling.
constexpr int MaxImageWidth = 640;
constexpr int PositionRole = Qt::UserRole;

QTextDocument::FindFlags noFlags() {
    return {};
}

}  // namespace

// Empty when the resource cannot be opened; the window then shows no text and finds no places.
QString guideMarkdown() {
    QFile file(GuideFile);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      guide_(guideMarkdown()),
      browser_(new QTextBrowser),
      contents_(new QTreeWidget),
      searchField_(new QLineEdit),
      searchResult_(new QLabel),
      backButton_(new QToolButton),
      forwardButton_(new QToolButton) {
    setObjectName(QStringLiteral("helpWindow"));
    setWindowTitle(QStringLiteral("Οδηγός χρήσης — Korvalen"));

    backButton_->setText(QStringLiteral("◀ Πίσω"));
    backButton_->setToolTip(QStringLiteral("Πίσω (Alt+Αριστερό βέλος)"));
    forwardButton_->setText(QStringLiteral("Μπροστά ▶"));
    forwardButton_->setToolTip(QStringLiteral("Μπροστά (Alt+Δεξί βέλος)"));
    searchField_->setPlaceholderText(QStringLiteral("Αναζήτηση στον οδηγό (Ctrl+F)"));
    searchField_->setClearButtonEnabled(true);
    auto* findButton = new QToolButton;
    findButton->setText(QStringLiteral("Επόμενο"));
    findButton->setToolTip(QStringLiteral("Επόμενο (F3)"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(backButton_);
    bar->addWidget(forwardButton_);
    bar->addSpacing(12);
    bar->addWidget(searchField_, 1);
    bar->addWidget(findButton);
    bar->addWidget(searchResult_);
    auto* aboutButton = new QToolButton;
    aboutButton->setText(QStringLiteral("Σχετικά με το Korvalen"));
    bar->addWidget(aboutButton);
    connect(aboutButton, &QToolButton::clicked, this, [this] { showAbout(this); });

    contents_->setHeaderHidden(true);
    contents_->setMinimumWidth(160);
    // With the browser's own navigation off, a click only emits anchorClicked, and followLink
    // decides where it leads.
    browser_->setOpenLinks(false);
    // Set before the Markdown, so that relative image names can be resolved when the page loads.
    browser_->setSearchPaths({GuideFolder});
    browser_->setMarkdown(guide_.displayMarkdown());
    browser_->document()->setDocumentMargin(12);
    fitImages();
    buildContents();

    auto* splitter = new QSplitter;
    splitter->addWidget(contents_);
    splitter->addWidget(browser_);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({230, 700});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    connect(backButton_, &QToolButton::clicked, this, &HelpWindow::goBack);
    connect(forwardButton_, &QToolButton::clicked, this, &HelpWindow::goForward);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this), &QShortcut::activated, this,
            &HelpWindow::goBack);
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Right), this), &QShortcut::activated, this,
            &HelpWindow::goForward);
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this, [this] {
        searchField_->setFocus();
        searchField_->selectAll();
    });
    const auto findTyped = [this] { findNext(searchField_->text()); };
    connect(searchField_, &QLineEdit::returnPressed, this, findTyped);
    connect(findButton, &QToolButton::clicked, this, findTyped);
    connect(new QShortcut(QKeySequence::FindNext, this), &QShortcut::activated, this, findTyped);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    connect(browser_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(contents_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        // This jump uses a stored position and bypasses goToPlace, so it has to record the old
        // view itself.
        recordPosition();
        const int position = item->data(0, PositionRole).toInt();
        goToRange(position, 0);
    });
    connect(contents_, &QTreeWidget::itemClicked, contents_, &QTreeWidget::itemActivated);
    updateHistoryButtons();
}

void HelpWindow::fitImages() {
    QTextDocument* document = browser_->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat()) continue;
            QTextImageFormat image = fragment.charFormat().toImageFormat();
            // The picture is read only for its size; one that cannot be loaded, or is at most 640
            // wide, keeps its format.
            const QImage picture(GuideFolder + QLatin1Char('/') + image.name());
            if (picture.isNull() || picture.width() <= MaxImageWidth) continue;
            image.setWidth(MaxImageWidth);
            // The height shrinks by the same ratio, so 1280 by 800 becomes 640 by 400; working in
            // double keeps the fraction an integer division would drop.
            image.setHeight(double(picture.height()) * MaxImageWidth / picture.width());
            QTextCursor cursor(document);
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(image);
        }
    }
}

void HelpWindow::buildContents() {
    QTreeWidgetItem* chapter = nullptr;
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next()) {
        const int level = block.blockFormat().headingLevel();
        if (level < 2 || level > 3 || block.text().trimmed().isEmpty()) continue;
        auto* item = new QTreeWidgetItem({block.text().trimmed()});
        // The position stays valid because the text is not edited after this; fitImages changes
        // formats only.
        item->setData(0, PositionRole, block.position());
        // A level 3 heading before the first level 2 goes to the top and takes the level 3 ones
        // after it as children, so none is lost.
        if (level == 2 || !chapter) {
            contents_->addTopLevelItem(item);
            chapter = item;
        } else {
            chapter->addChild(item);
        }
    }
}

int HelpWindow::placePosition(const GuideText::Place& place) const {
    // Only the first 60 characters are searched for, so a difference further on does not matter.
    const QString wanted = place.text.left(60);
    if (wanted.isEmpty()) return -1;
    QTextDocument* document = browser_->document();
    for (QTextCursor found = document->find(wanted, 0, QTextDocument::FindCaseSensitively);
         !found.isNull();
         found = document->find(wanted, found, QTextDocument::FindCaseSensitively)) {
        // The same words may also stand in running text or in the other kind of place; such hits
        // are passed over, and the first of the right kind wins.
        const bool inTable = found.currentTable() != nullptr;
        const bool inHeading = found.block().blockFormat().headingLevel() > 0;
        if ((place.kind == GuideText::PlaceKind::TableRow && inTable) ||
            (place.kind == GuideText::PlaceKind::Heading && inHeading))
            return found.selectionStart();
    }
    return -1;
}

void HelpWindow::goToPlace(const QString& name) {
    for (const GuideText::Place& place : guide_.places()) {
        if (place.name != name) continue;
        const int position = placePosition(place);
        // Leaves before recording, so a place that is not found adds nothing to the history.
        if (position < 0) return;
        recordPosition();
        // A row is shown with its whole message selected; a heading with the cursor before it.
        const int length = place.kind == GuideText::PlaceKind::TableRow
                               ? int(std::min<qsizetype>(place.text.size(), 200))
                               : 0;
        goToRange(position, length);
        return;
    }
}

void HelpWindow::goToRange(int position, int length) {
    QTextCursor cursor(browser_->document());
    cursor.setPosition(position);
    if (length > 0) {
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        // Within its block only: a selection that crossed cells would select the whole row.
        if (cursor.block() != browser_->document()->findBlock(position)) {
            cursor.setPosition(position);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        }
    }
    browser_->setTextCursor(cursor);
    // The place near the top of the view, under what comes before it: a row under the table's
    // head row, a heading under the end of the chapter before.
    QTextCursor start(browser_->document());
    start.setPosition(position);
    QScrollBar* scroll = browser_->verticalScrollBar();
    const int top = browser_->cursorRect(start).top();
    scroll->setValue(scroll->value() + top - 3 * browser_->fontMetrics().height());
    updateHistoryButtons();
}

// Must run before the view moves, since it stores the current scroll value. A new jump starts a
// new branch, so what forward_ held is dropped.
void HelpWindow::recordPosition() {
    back_.push_back(browser_->verticalScrollBar()->value());
    forward_.clear();
    updateHistoryButtons();
}

void HelpWindow::goBack() {
    if (back_.isEmpty()) return;
    // One step moves one entry: with back_ holding 0 and 500 and the view at 900, the view goes to
    // 500, back_ keeps 0 and forward_ gains 900.
    forward_.push_back(browser_->verticalScrollBar()->value());
    browser_->verticalScrollBar()->setValue(back_.takeLast());
    updateHistoryButtons();
}

void HelpWindow::goForward() {
    if (forward_.isEmpty()) return;
    // Pushes directly rather than through recordPosition, which would clear the entries still
    // ahead.
    back_.push_back(browser_->verticalScrollBar()->value());
    browser_->verticalScrollBar()->setValue(forward_.takeLast());
    updateHistoryButtons();
}

void HelpWindow::updateHistoryButtons() {
    backButton_->setEnabled(!back_.isEmpty());
    forwardButton_->setEnabled(!forward_.isEmpty());
}

bool HelpWindow::findNext(const QString& text) {
    searchResult_->clear();
    if (text.isEmpty()) return false;
    // Without flags the search runs forward from the cursor and ignores case.
    if (browser_->find(text, noFlags())) return true;
    QTextCursor top(browser_->document());
    // The second search covers the whole guide from its start; when it fails too, the cursor stays
    // there and the earlier selection is gone.
    browser_->setTextCursor(top);
    if (browser_->find(text, noFlags())) return true;
    searchResult_->setText(QStringLiteral("Δεν βρέθηκε"));
    return false;
}

void HelpWindow::followLink(const QUrl& url) {
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
        QDesktopServices::openUrl(url);
        return;
    }
    // Only a bare fragment such as #minimata leads to a place; a link with a path, such as one to
    // another document, does nothing.
    if (url.path().isEmpty() && url.hasFragment()) goToPlace(url.fragment());
}

HelpWindow* showGuide(QWidget* parent, const QString& anchor) {
    // The pointer becomes null when the window is destroyed, for example with its parent, and the
    // next call makes a new one; closing only hides the window, so its history stays.
    static QPointer<HelpWindow> window;
    if (!window) {
        window = new HelpWindow(parent);
        const QScreen* screen =
            parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
        const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        // Nine tenths of the available area, up to 1400 by 950: an area of 1920 by 1080 gives 1400
        // by 950, one of 1366 by 768 gives 1229 by 691.
        const QSize size(std::min(1400, available.width() * 9 / 10),
                         std::min(950, available.height() * 9 / 10));
        window->setGeometry(
            QRect(QPoint(), size).translated(available.center() - QRect(QPoint(), size).center()));
    }
    window->show();
    window->raise();
    window->activateWindow();
    if (!anchor.isEmpty()) {
        // The page is laid out for the window's width once it is shown.
        QTimer::singleShot(0, window, [target = window, anchor] {
            if (target) target->goToPlace(anchor);
        });
    }
    return window;
}

HelpWindow* showGuideForMessage(QWidget* parent, const QString& message) {
    // Parses the guide anew, as the window with its own parsed copy may not exist yet.
    const QString row = GuideText(guideMarkdown()).rowForMessage(message);
    return showGuide(parent, row.isEmpty() ? MessagesPlace : row);
}

}  // namespace korvalen
