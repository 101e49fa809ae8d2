#include "casio/PrinterTypes.h"
#include "ui/ZTable.h"
#include "ui/MainWindow.h"
#include "ui/ZGrid.h"

namespace korvalen {

void MainWindow::adoptAnsweredType(const ConnectionReport& report) {
    if (!report.chosenType) return;
    // A type the user chose while the connection ran stands: its own connection follows.
    if (chosenDevice().type != *report.chosenType) return;
    // Selected from code, which raises no change event: the device is the switched one already.
    ui_.printerTypeList->setCurrentIndex(int(report.choice.type));
    rememberChoices();
    deviceType_ = report.choice.type;
    const CasioModel& model = casioModel(deviceType_);
    ui_.grid->setColumnHidden(ZColumn::Ds2, !model.secondSignature);
    saveFileName_ = QString::fromLatin1(model.exportFileName);
}

}  // namespace korvalen
