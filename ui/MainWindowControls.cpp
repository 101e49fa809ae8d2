// The main window's controls: menus, toolbar and the central area, built with layouts so that
// they follow the window's size and the screen's scale.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

#include "readout/AuditReport.h"
#include "ui/AboutBox.h"
#include "ui/ElidedLabel.h"
#include "ui/HelpWindow.h"
#include "ui/KorvalenApplication.h"
#include "ui/ListMenu.h"
#include "ui/MainWindow.h"
#include "ui/MessageWindowAnchor.h"
#include "ui/NewAction.h"
#include "ui/ZGrid.h"

namespace korvalen {

namespace {

// Built during static initialisation, which is possible because a colour given as plain RGB needs
// no running application. buildGrid() takes both the title fill and the darker dividing lines from
// it.
const QColor FixedCellColour(0, 128, 192);  // the grid's titles, as the first version had them

// The buddy must already exist, so buildSelectionStrip() makes its lists and field before their
// captions. The link is also what lets assistive tools name a control by its label.
QLabel* caption(QWidget* parent, const char* name, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setBuddy(buddy);
    return label;
}

// Sets up a box that the caller has made instead of making one, so that a PortList gets the same
// treatment as a plain QComboBox. The same pointer comes back, typed as the base class.
QComboBox* list(QComboBox* made, const char* name) {
    made->setObjectName(QLatin1String(name));
    made->setEditable(false);
    // The width follows the minimum contents length and not the longest entry, so filling or
    // refreshing a list later does not shift the controls beside it.
    made->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    made->setMinimumContentsLength(14);
    return made;
}

}  // namespace

// The order matters: the toolbar shows actions that buildMenus() creates, and the tab order and
// the connections use widgets from every earlier step.
void MainWindow::buildControls() {
    setWindowTitle(windowTitleText({}));
    setWindowIcon(applicationIcon());
    setMinimumSize(MinimumWindowSize);
    buildMenus();
    buildToolBar();

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("central"));
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The strips are made without a parent. Adding them to a layout already installed on the
    // central widget gives them one, and with it an owner that deletes them.
    layout->addWidget(buildSelectionStrip());
    layout->addWidget(buildDataStrip());
    layout->addWidget(buildArchiveStrip());
    buildGrid();
    // Only the grid has a stretch factor, so it takes the height left over when the window grows,
    // while the strips stay at the height they ask for.
    layout->addWidget(ui_.grid, 1);
    setCentralWidget(central);

    // Has to follow setCentralWidget(): setTabOrder() links only widgets of the same window, and
    // until then the strips do not belong to the one that holds the toolbar.
    setReadingTabOrder();
    connectControls();
}

// Each command is a single QAction, which the toolbar later reuses, so its enabled state and its
// trigger are common to the menu entry and the button.
void MainWindow::buildMenus() {
    ui_.readAction = newAction(this, "readAction", QStringLiteral("&") + readActionText(),
                               readActionText(), QKeySequence(Qt::CTRL | Qt::Key_R));
    ui_.saveAction = newAction(this, "saveAction", QStringLiteral("&Αποθήκευση σε αρχείο…"),
                               QStringLiteral("Αποθήκευση…"), QKeySequence(Qt::CTRL | Qt::Key_S));
    ui_.printAction = newAction(this, "printAction", QStringLiteral("Εκ&τύπωση…"),
                                QStringLiteral("Εκτύπωση…"), QKeySequence(Qt::CTRL | Qt::Key_P));
    ui_.openImageAction =
        newAction(this, "openImageAction", QStringLiteral("Άνοιγμα &εικόνας…"),
                  QStringLiteral("Άνοιγμα εικόνας…"), QKeySequence(Qt::CTRL | Qt::Key_O));
    ui_.compareAction = newAction(this, "compareAction", QStringLiteral("&Σύγκριση με αρχείο…"),
                                  QStringLiteral("Σύγκριση…"));
    ui_.exitAction = newAction(this, "exitAction", QStringLiteral("Έξο&δος"),
                               QStringLiteral("Έξοδος"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The lists' choices as menus of their own, kept in step with the lists.
    const auto choices = [this](const char* name, const QString& title) {
        // The menu is tied to its list only in connectControls(), through follow(), because the
        // lists do not exist yet when the menus are built.
        auto* menu = new ListMenu(title, this);
        menu->setObjectName(QLatin1String(name));
        return menu;
    };
    ui_.typeMenu = choices("typeMenu", QStringLiteral("&Τύπος Φ/Μ"));
    ui_.portMenu = choices("portMenu", QStringLiteral("&Θύρα επικοινωνίας"));
    ui_.speedMenu = choices("speedMenu", QStringLiteral("Τα&χύτητα επικοινωνίας"));
    // A menuAction() is the entry that opens a menu from its parent. Adding these three to the Φ/Μ
    // menu below turns the choices into submenus, and disabling one blocks its whole submenu.
    ui_.chooseTypeAction = ui_.typeMenu->menuAction();
    ui_.choosePortAction = ui_.portMenu->menuAction();
    ui_.chooseSpeedAction = ui_.speedMenu->menuAction();
    ui_.allPortsAction = newAction(this, "allPortsAction", QStringLiteral("Ό&λες οι θύρες…"),
                                   QStringLiteral("Όλες οι θύρες"));
    ui_.portMenu->setTrailingActions({ui_.allPortsAction});

    ui_.fileMenu = menuBar()->addMenu(QStringLiteral("&Αρχείο"));
    ui_.fileMenu->setObjectName(QStringLiteral("fileMenu"));
    ui_.fileMenu->addActions({ui_.openImageAction, ui_.saveAction, ui_.compareAction});
    ui_.fileMenu->addSeparator();
    ui_.fileMenu->addAction(ui_.printAction);
    ui_.fileMenu->addSeparator();
    ui_.fileMenu->addAction(ui_.exitAction);

    ui_.printerMenu = menuBar()->addMenu(QStringLiteral("&Φ/Μ"));
    ui_.printerMenu->setObjectName(QStringLiteral("printerMenu"));
    ui_.printerMenu->addAction(ui_.readAction);
    ui_.printerMenu->addSeparator();
    ui_.printerMenu->addActions(
        {ui_.chooseTypeAction, ui_.choosePortAction, ui_.chooseSpeedAction});

    ui_.helpMenu = menuBar()->addMenu(QStringLiteral("&Βοήθεια"));
    ui_.helpMenu->setObjectName(QStringLiteral("helpMenu"));
    ui_.guideAction = newAction(this, "guideAction", QStringLiteral("&Οδηγός χρήσης"),
                                QStringLiteral("Οδηγός χρήσης"), QKeySequence(Qt::Key_F1));
    ui_.aboutAction = newAction(this, "aboutAction", QStringLiteral("&Σχετικά με το Korvalen"),
                                QStringLiteral("Σχετικά με το Korvalen"));
    ui_.helpMenu->addActions({ui_.guideAction, ui_.aboutAction});
    buildArchiveActions();

    // A shortcut on the window works whichever of its controls has the focus. It is enabled from
    // the start, so stopRead() can be called while no read is running.
    auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(stop, &QShortcut::activated, this, &MainWindow::stopRead);
}

void MainWindow::buildToolBar() {
    ui_.toolBar = new QToolBar(QStringLiteral("Ενέργειες"), this);
    ui_.toolBar->setObjectName(QStringLiteral("toolBar"));
    ui_.toolBar->setMovable(false);
    ui_.toolBar->setFloatable(false);
    ui_.toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Together with the hidden toggle action this keeps the toolbar on screen. Otherwise a right
    // click would reach the main window, whose standard menu offers to hide toolbars.
    ui_.toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ui_.toolBar->toggleViewAction()->setVisible(false);
    addToolBar(Qt::TopToolBarArea, ui_.toolBar);
    const auto button = [this](QAction* action, const char* name) {
        ui_.toolBar->addAction(action);
        // The toolbar creates the button itself when the action is added, so it can be looked up
        // only after addAction(). The button gets an object name of its own, apart from the
        // action's.
        auto* made = qobject_cast<QAbstractButton*>(ui_.toolBar->widgetForAction(action));
        made->setObjectName(QLatin1String(name));
        made->setFocusPolicy(Qt::TabFocus);  // in the Tab order, without taking a click's focus
        return made;
    };
    ui_.readButton = button(ui_.readAction, "readButton");
    ui_.saveButton = button(ui_.saveAction, "saveButton");
    ui_.printButton = button(ui_.printAction, "printButton");
    ui_.toolBar->addSeparator();
    ui_.openImageButton = button(ui_.openImageAction, "openImageButton");
    ui_.compareButton = button(ui_.compareAction, "compareButton");
}

// Captions stand in row 0 and their controls in row 1, with the port error in row 2 under the port
// list. The empty column 3 takes the spare width and so pushes the operator's field to the right
// edge.
QWidget* MainWindow::buildSelectionStrip() {
    ui_.selectionStrip = new QFrame;
    ui_.selectionStrip->setObjectName(QStringLiteral("selectionStrip"));
    ui_.selectionStrip->setFrameStyle(QFrame::NoFrame);
    QWidget* strip = ui_.selectionStrip;

    ui_.printerTypeList = list(new QComboBox(strip), "printerTypeList");
    for (int type = 0; type < PrinterTypeCount; ++type)
        ui_.printerTypeList->addItem(printerTypeName(PrinterType(type)));
    // Two pointers to one object: portList_ gives access to PortList's own signal and queries,
    // while ui_.portList is the plain combo box that the layout and the menu use.
    portList_ = new PortList(strip);
    ui_.portList = list(portList_, "portList");
    ui_.speedList = list(new QComboBox(strip), "speedList");
    // Replaces the 14 characters set by list(); the longest rate, 115200, has six.
    ui_.speedList->setMinimumContentsLength(8);
    // The rates are plain item text with no data attached, so a position has meaning only through
    // this order: index 6 is 9600. Inserting a rate in the middle moves the ones after it.
    ui_.speedList->addItems(
        {"150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});

    ui_.operatorField = new QLineEdit(strip);
    ui_.operatorField->setObjectName(QStringLiteral("operatorField"));
    ui_.operatorField->setMaxLength(OperatorNameMaxLength);
    ui_.operatorField->setMinimumWidth(120);
    ui_.operatorField->setMaximumWidth(260);
    // No control character reaches the report: a pasted line break is refused.
    ui_.operatorField->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[^\\p{Cc}\\x{2028}\\x{2029}]*")), ui_.operatorField));
    ui_.operatorField->setToolTip(
        QStringLiteral("Το όνομα που γράφει η αναφορά ελέγχου ως «Ανάγνωση από»"));

    ui_.printerTypeCaption =
        caption(strip, "printerTypeCaption", QStringLiteral("Τύπος Φ/Μ"), ui_.printerTypeList);
    ui_.portCaption =
        caption(strip, "portCaption", QStringLiteral("Θύρα επικοινωνίας"), ui_.portList);
    ui_.speedCaption =
        caption(strip, "speedCaption", QStringLiteral("Ταχύτητα επικοινωνίας"), ui_.speedList);
    ui_.operatorCaption =
        caption(strip, "operatorCaption", QStringLiteral("Ανάγνωση από"), ui_.operatorField);

    ui_.portErrorLabel = new QLabel(QStringLiteral("COM PORT ERROR"), strip);
    ui_.portErrorLabel->setObjectName(QStringLiteral("portErrorLabel"));
    // Works on a copy of the label's palette and changes only the role that its text is drawn
    // with, so the other colours stay as they were.
    QPalette red = ui_.portErrorLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    ui_.portErrorLabel->setPalette(red);
    // Its line keeps its place, so the strip does not jump as the port opens or fails.
    QSizePolicy kept = ui_.portErrorLabel->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    ui_.portErrorLabel->setSizePolicy(kept);
    // A child hidden explicitly stays hidden when its window is shown, so the error appears only
    // once code asks for it.
    ui_.portErrorLabel->hide();

    auto* layout = new QGridLayout(strip);
    layout->setContentsMargins(8, 4, 8, 2);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(2);
    layout->addWidget(ui_.printerTypeCaption, 0, 0);
    layout->addWidget(ui_.printerTypeList, 1, 0);
    layout->addWidget(ui_.portCaption, 0, 1);
    layout->addWidget(ui_.portList, 1, 1);
    layout->addWidget(ui_.portErrorLabel, 2, 1);
    layout->addWidget(ui_.speedCaption, 0, 2);
    layout->addWidget(ui_.speedList, 1, 2);
    layout->setColumnStretch(3, 1);
    layout->addWidget(ui_.operatorCaption, 0, 4);
    layout->addWidget(ui_.operatorField, 1, 4);
    return strip;
}

QWidget* MainWindow::buildDataStrip() {
    ui_.dataStrip = new QFrame;
    ui_.dataStrip->setObjectName(QStringLiteral("dataStrip"));
    ui_.dataStrip->setFrameStyle(QFrame::NoFrame);
    QWidget* strip = ui_.dataStrip;

    ui_.dataCaption = new QLabel(QStringLiteral("Δεδομένα:"), strip);
    ui_.dataCaption->setObjectName(QStringLiteral("dataCaption"));
    ui_.integrityLabel = new QLabel(strip);
    ui_.integrityLabel->setObjectName(QStringLiteral("integrityLabel"));
    ui_.readProgressBar = new QProgressBar(strip);
    ui_.readProgressBar->setObjectName(QStringLiteral("readProgressBar"));
    ui_.readProgressBar->setMaximumWidth(300);
    // Capped at the caption's height so that the strip does not grow when the bar appears. The
    // height is measured once, here, so the caption has to be created first.
    ui_.readProgressBar->setMaximumHeight(ui_.dataCaption->sizeHint().height());
    ui_.readProgressBar->setTextVisible(true);
    // Shows the value and the maximum instead of a percentage, for example 120 / 400.
    ui_.readProgressBar->setFormat(QStringLiteral("%v / %m"));
    ui_.readProgressBar->hide();
    // What answered takes the rest of the line and is cut with an ellipsis, never pushing the
    // counts.
    ui_.connectionLabel = new ElidedLabel(strip);
    ui_.connectionLabel->setObjectName(QStringLiteral("connectionLabel"));
    // With the width hint ignored, a long text cannot raise the minimum width of the strip, and so
    // of the window.
    ui_.connectionLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* layout = new QHBoxLayout(strip);
    layout->setContentsMargins(8, 2, 4, 2);
    layout->setSpacing(8);
    layout->addWidget(ui_.dataCaption);
    layout->addWidget(ui_.integrityLabel);
    // The stretches 1 and 2 share what the two labels leave: of 600 pixels the bar gets about 200
    // and the connection text 400. Of 1200 the bar's share would be 400, but it stops at its
    // maximum of 300. While the bar is hidden the text has all of it.
    layout->addWidget(ui_.readProgressBar, 1);
    layout->addWidget(ui_.connectionLabel, 2);
    return strip;
}

void MainWindow::buildGrid() {
    ui_.grid = new ZGrid;
    ui_.grid->setObjectName(QStringLiteral("grid"));
    // The system's fixed-width font keeps characters in line from row to row. The style sheet
    // below names no font, so this one stays in force.
    QFont cells = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ui_.grid->setFont(cells);
    // Both colours are filled in by one arg() call, %1 the fill and %2 the lines, whose brightness
    // is the fill's divided by 1.3 (192 becomes about 148). Lines are drawn only on the right and
    // at the bottom, so neighbouring titles do not double them.
    ui_.grid->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; color: white; "
                       "border: 0px; border-right: 1px solid %2; border-bottom: 1px solid %2; "
                       "padding: 0px 2px; }"
                       "QTableCornerButton::section { background-color: %1; border: 0px; }")
            .arg(FixedCellColour.name(), FixedCellColour.darker(130).name()));
}

// Tab follows the eye: the toolbar, the lists left to right, the reader's name, the grid.
void MainWindow::setReadingTabOrder() {
    const QList<QWidget*> order{ui_.readButton,    ui_.saveButton,
                                ui_.printButton,   ui_.openImageButton,
                                ui_.compareButton, ui_.printerTypeList,
                                ui_.portList,      ui_.speedList,
                                ui_.operatorField, ui_.grid};
    // Each call places the second widget right after the first, so the pairs must be linked from
    // front to back. The ten entries give nine calls, beginning with the read button and the save
    // button.
    for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
    // The window is not active yet; Qt remembers the choice and gives this list the keyboard when
    // the window is activated.
    ui_.printerTypeList->setFocus();
}

void MainWindow::connectControls() {
    // Passes the window as receiver on each connection, so that the handlers below need to name
    // only the sender, the signal and the work.
    const auto on = [this](auto* sender, auto signal, auto handler) {
        KorvalenApplication::connectGuarded(sender, signal, this, std::move(handler));
    };
    // Only a choice of the user changes the device; selections made from code do not.
    on(ui_.printerTypeList, &QComboBox::activated, [this] { applyDeviceSelection(); });
    on(ui_.portList, &QComboBox::activated, [this] {
        // A note about a refused port belongs to the earlier choice. It is cleared before the new
        // one is applied, since clearing afterwards would also wipe a note set during that call.
        refusedPortNote_.clear();
        applyDeviceSelection();
    });
    // The port menu gets the same refresh through follow() below, so a change to one way of
    // choosing a port needs the other checked too.
    on(portList_, &PortList::aboutToOpen, [this] { refreshPortList(); });
    on(ui_.speedList, &QComboBox::activated, [this] { applySpeed(); });
    on(ui_.readAction, &QAction::triggered, [this] { readFiscalMemory(); });
    on(ui_.saveAction, &QAction::triggered, [this] { saveToFile(); });
    on(ui_.printAction, &QAction::triggered, [this] { printReport(); });
    on(ui_.openImageAction, &QAction::triggered, [this] { openImage(); });
    on(ui_.compareAction, &QAction::triggered, [this] { compareWithFile(); });
    on(ui_.guideAction, &QAction::triggered, [this] { showGuide(this); });
    on(ui_.aboutAction, &QAction::triggered, [this] { showAbout(this); });
    // close() sends the window a close event, which can still be declined, where quitting the
    // application directly would not ask the window in the same way.
    on(ui_.exitAction, &QAction::triggered, [this] { close(); });
    ui_.typeMenu->follow(ui_.printerTypeList);
    ui_.speedMenu->follow(ui_.speedList);
    // The port menu offers the ports that exist and the COM numbers whose device is there; the
    // whole list is one item further.
    ui_.portMenu->follow(
        ui_.portList,
        [this](int index) { return portList_->isDevice(index) || !portList_->isMissing(index); },
        [this] { refreshPortList(); });
    // Opens the combo box's own popup, to which the menu's filter does not apply. A choice made
    // there emits activated like any other choice in the list, so the port handler above runs for
    // it.
    KorvalenApplication::connectGuarded(ui_.allPortsAction, &QAction::triggered, this, [this] {
        ui_.portList->setFocus();
        ui_.portList->showPopup();
    });
    // Sent on Enter or when the field loses the focus, not at each keystroke. The validator's
    // pattern also matches no characters at all, so the name to remember can be empty.
    on(ui_.operatorField, &QLineEdit::editingFinished, [this] { rememberOperatorName(); });
}

}  // namespace korvalen
