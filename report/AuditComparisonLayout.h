#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <vector>

#include "readout/AuditReport.h"

class QPaintDevice;

namespace korvalen {

// Where the comparison section of the audit report goes: after the rows' table, on the page
// where the table ends when its start fits there, else from the top of the next page. Its
// heading, the lines naming the earlier file, then the differences as a table (Z, what differs,
// earlier value, value now) whose header row starts every page it spans. Cells wrap anywhere, so
// a signature is never cut. Lengths are in the device's pixels, as AuditReportLayout's.
class AuditComparisonLayout {
  public:
    struct Place {
        int page = 0;
        qreal top = 0;
        qreal height = 0;
    };
    struct Column {
        QString caption;
        qreal left = 0;
        qreal width = 0;
    };

    // The section for `comparison` on pages `width` wide whose content ends at `bottom`, starting
    // at `top` of page `page`.
    AuditComparisonLayout(const AuditComparison& comparison, const QPaintDevice& device,
                          qreal width, qreal bottom, int page, qreal top);

    int lastPage() const { return lastPage_; }
    // Where the section ends on its last page.
    qreal bottom() const { return bottom_; }

    const QFont& headingFont() const { return headingFont_; }
    const QFont& labelFont() const { return labelFont_; }
    const QFont& valueFont() const { return valueFont_; }
    const QFont& bodyFont() const { return bodyFont_; }
    const QFont& headerFont() const { return headerFont_; }
    qreal cellPadding() const { return padX_; }

    // The heading and the file's lines, all on the section's first page.
    const Place& heading() const { return heading_; }
    const std::vector<AuditTitleLine>& fileLines() const { return fileLines_; }
    QRectF fileLabelRect(int line) const;
    QRectF fileValueRect(int line) const;

    const std::vector<Column>& columns() const { return columns_; }
    qreal tableWidth() const { return width_; }
    // The differences' header row on each page the table is on, in page order.
    const std::vector<Place>& headers() const { return headers_; }
    // The table's cells, one row per difference.
    const std::vector<Place>& rows() const { return rows_; }
    const QString& cell(int row, int column) const;

  private:
    qreal points(qreal value) const { return value * dpi_ / 72.0; }
    void chooseColumns(const AuditComparison& comparison);
    qreal cellsHeight(const std::vector<QString>& cells, const QFont& font) const;

    const QPaintDevice& device_;
    qreal dpi_ = 72;
    qreal width_ = 0;
    qreal padX_ = 0;
    qreal padY_ = 0;
    QFont headingFont_, labelFont_, valueFont_, bodyFont_, headerFont_;
    Place heading_;
    std::vector<AuditTitleLine> fileLines_;
    qreal fileTop_ = 0;
    qreal fileLineHeight_ = 0;
    qreal fileLabelWidth_ = 0;
    std::vector<Column> columns_;
    std::vector<std::vector<QString>> cells_;
    std::vector<Place> headers_;
    std::vector<Place> rows_;
    int lastPage_ = 0;
    qreal bottom_ = 0;
};

}  // namespace korvalen
