#pragma once

#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "readout/AuditReport.h"
#include "report/AuditComparisonLayout.h"
#include "report/AuditFrontLayout.h"

class QPaintDevice;

namespace korvalen {

// Where everything of the audit report goes on pages of a given size: the title block on the
// first page, the table's columns (the grid's visible ones and the marks' column last), each
// row's measured height and the page it falls on, the header row at the top of every page's
// table, and the footer. A row never straddles a page break. Lengths are in the device's
// pixels, with the origin at the top left of the printable area.
class AuditReportLayout {
  public:
    struct Column {
        QString caption;
        qreal left = 0;
        qreal width = 0;
        Qt::Alignment alignment;
    };
    struct Page {
        int firstRow = 0;  // the rows [firstRow, endRow) in table order
        int endRow = 0;
        qreal tableTop = 0;  // the header row's top
        bool table = true;   // false for a last page that holds only the report's end
    };

    AuditReportLayout(const AuditReport& report, const QPaintDevice& device, QSizeF pageSize);

    const QSizeF& pageSize() const { return pageSize_; }
    // Every page: the table's, then any the comparison section goes on to.
    int pageCount() const;
    // The pages with rows of the table (at least one).
    int tablePageCount() const { return int(pages_.size()); }
    const Page& page(int index) const { return pages_[std::size_t(index)]; }
    // The headers through time and the findings, between the title block and the table.
    const AuditFrontLayout& front() const { return *front_; }
    // The comparison section, when the report has a comparison.
    const std::optional<AuditComparisonLayout>& comparison() const { return comparison_; }

    const std::vector<Column>& columns() const { return columns_; }
    qreal tableWidth() const { return tableWidth_; }
    qreal headerHeight() const { return headerHeight_; }
    // The cell's text; the last column holds the row's marks.
    const QString& cell(int row, int column) const;
    // The row has integrity findings (its shading); its marks' cell may say more.
    bool marked(int row) const { return integrityMarked_[std::size_t(row)]; }
    // The cell was changed by hand: its own shading, its text marked.
    bool edited(int row, int column) const;
    qreal rowTop(int row) const { return rowTops_[std::size_t(row)]; }
    qreal rowHeight(int row) const { return rowHeights_[std::size_t(row)]; }
    // Cells too wide for their column at the smallest type wrap anywhere instead of being cut.
    bool wrapsAnywhere() const { return wrapAnywhere_; }
    qreal cellPadding() const { return padX_; }

    const QFont& headingFont() const { return headingFont_; }
    const QFont& titleFont() const { return titleFont_; }
    const QFont& titleLabelFont() const { return titleLabelFont_; }
    const QFont& bodyFont() const { return bodyFont_; }
    const QFont& headerFont() const { return headerFont_; }
    const QFont& footerFont() const { return footerFont_; }

    // The first page's title block: the heading's rectangle, then one rectangle per line for
    // its label and one for its value.
    const QRectF& headingRect() const { return headingRect_; }
    const std::vector<AuditTitleLine>& titleLines() const { return titleLines_; }
    QRectF titleLabelRect(int line) const;
    QRectF titleValueRect(int line) const;

    // The business as the printer prints it: a caption and its lines, beside the title lines
    // when they leave room, else under them. No lines, or more than one header through time
    // (they have their table): nothing.
    const QStringList& businessLines() const { return businessLines_; }
    QRectF businessCaptionRect() const;
    QRectF businessLineRect(int line) const;

    // The last page's end under its last row: the end line, then the date and the signature
    // and stamp box.
    // The page the report's end is on: the last one.
    int endPage() const { return endPage_; }
    const QRectF& endLineRect() const { return endLineRect_; }
    const QRectF& signatureDateRect() const { return signatureDateRect_; }
    const QRectF& signatureRect() const { return signatureRect_; }

    // The footer's band at the bottom of every page, and where the table must end above it.
    const QRectF& footerRect() const { return footerRect_; }
    qreal tableBottom() const { return tableBottom_; }

  private:
    qreal points(qreal value) const { return value * dpi_ / 72.0; }
    void layOutTitle();
    void chooseColumns(const AuditReport& report);
    bool fitColumns(qreal bodyPoints, bool last, qreal* scale);
    void layOutBusiness(const AuditReport& report);
    void measureRows();
    void paginate();
    void layOutComparison(const AuditReport& report);
    void layOutEnd();

    const QPaintDevice& device_;
    QSizeF pageSize_;
    qreal dpi_ = 72;
    qreal padX_ = 0;
    qreal padY_ = 0;

    QFont headingFont_, titleFont_, titleLabelFont_, bodyFont_, headerFont_, footerFont_;
    QRectF headingRect_;
    std::vector<AuditTitleLine> titleLines_;
    qreal titleTop_ = 0;
    qreal titleLineHeight_ = 0;
    qreal titleLabelWidth_ = 0;
    qreal titleBottom_ = 0;
    QRectF footerRect_;
    qreal tableBottom_ = 0;

    std::vector<int> gridColumns_;             // the Z table's columns shown, in order
    std::vector<std::vector<QString>> cells_;  // per row: the grid's cells, then the marks
    std::vector<QString> marks_;
    std::vector<bool> integrityMarked_;
    std::vector<std::vector<bool>> editedCells_;  // per row, per column shown; empty: none
    QStringList businessLines_;
    qreal businessLeft_ = 0;
    qreal businessTop_ = 0;
    qreal businessWidth_ = 0;
    QRectF endLineRect_;
    QRectF signatureDateRect_;
    QRectF signatureRect_;
    std::vector<Column> columns_;
    qreal tableWidth_ = 0;
    qreal headerHeight_ = 0;
    bool wrapAnywhere_ = false;
    std::vector<qreal> rowHeights_;
    std::vector<qreal> rowTops_;
    std::vector<Page> pages_;
    std::optional<AuditComparisonLayout> comparison_;
    std::optional<AuditFrontLayout> front_;
    qreal tableEnd_ = 0;  // the last page's last row's bottom
    int endPage_ = 0;
};

}  // namespace korvalen
