#pragma once

#include <QString>
#include <QStringList>

#include "casio/PrinterTypes.h"

namespace korvalen {

struct FiscalMemoryImage;

// The main window's own texts and file types; the printer's and the read's texts are readout's.

// The question before an edited grid is saved.
QString saveEditedQuestion(int handEdits);
// The strip's count of the changes by hand.
QString handEditsText(int handEdits);
// The message of a failed save.
QString saveFailedText(const QString& fileName, const QString& reason);
// The strip's text after a save: where the file went and how many rows it holds.
QString savedText(const QString& fileName, int rows);

// The save dialog's file types; a name ending in .csv is saved as the spreadsheet file.
QString fixedWidthFileType();
QString spreadsheetFileType();
bool isSpreadsheetFileName(const QString& fileName);
// The third file type: the fiscal memory image of the last read; a name ending in .image.
QString imageFileType();
bool isImageFileName(const QString& fileName);
// The compare dialog's file types: the exports and the image.
QStringList earlierFileTypes();

// The name proposed for a CSV, an image or a PDF: `<type>_<serial>_<YYYY-MM-DD>`, without a
// suffix, in characters every file system takes.
QString datedBaseName(PrinterType type, const QString& serialNumber, const QString& isoDate);

// The dialogs' titles.
QString saveDialogTitle();
QString openImageDialogTitle();
QString compareDialogTitle();

// The window's title: the program, then what the grid shows (a printer, an image's file).
QString windowTitleText(const QString& shown);

// The strip's text after an image was opened: the printer and the read's date.
QString imageOpenedText(const FiscalMemoryImage& image);
// What the comparison with an earlier file found, as the strip counts it.
struct ComparisonCounts {
    int differing = 0;           // rows read now with a field of another value
    int missing = 0;             // earlier Z reports not read now
    int missingFromEarlier = 0;  // rows read now that the earlier file lacks in its range
    int misplaced = 0;           // earlier rows listed twice or out of order
};
// «σύγκριση: 1 διαφέρει, 2 λείπουν» and, when there are any, the rows the earlier file
// lacks and those it lists twice or out of order.
QString comparisonText(const ComparisonCounts& counts);
// The strip's text while an image opens, and after its opening was stopped.
QString imageOpeningText();
QString imageOpeningStoppedText();

// The integrity label's text.
QString integrityText(int reports, qsizetype marks);
// The strip's text when the remembered port leads to no serial device and was not opened.
QString notASerialDeviceText(const QString& port);

// «Ανάγνωση» and «Διακοπή» as the read action shows them.
QString readActionText();
QString stopActionText();

}  // namespace korvalen
