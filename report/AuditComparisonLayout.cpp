/*
 * Works out where each part of the comparison section goes on the page, without drawing anything.
 * The constructor does all the work in a fixed order: fonts and padding, cell texts and column
 * widths, row heights, then page breaks, each step using the results of the one before. Afterwards
 * the object only answers questions about the stored places, which are page numbers with offsets
 * from the top of the content area.
 */
#include "report/AuditComparisonLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

#include "report/ReportFonts.h"

namespace korvalen {

namespace {

constexpr qreal HeadingPoints = 11;
constexpr qreal LinePoints = 9;
constexpr qreal BodyPoints = 8;
constexpr qreal GapPoints = 14;
constexpr qreal CellPaddingPoints = 2.5;
constexpr qreal CellPaddingYPoints = 1.5;

const QString Empty;

}  // namespace

AuditComparisonLayout::AuditComparisonLayout(const AuditComparison& comparison,
                                             const QPaintDevice& device, qreal width, qreal bottom,
                                             int page, qreal top)
    : device_(device), dpi_(device.logicalDpiY()), width_(width) {
    // Padding and fonts must be set before chooseColumns, which measures with them. At 600 dpi,
    // 2.5 points become about 20.8 pixels.
    padX_ = points(CellPaddingPoints);
    padY_ = points(CellPaddingYPoints);
    headingFont_ = reportFont(HeadingPoints, true);
    labelFont_ = reportFont(LinePoints, true);
    valueFont_ = reportFont(LinePoints);
    bodyFont_ = reportFont(BodyPoints);
    headerFont_ = reportFont(BodyPoints, true);
    fileLines_ = auditComparisonFileLines(comparison);
    chooseColumns(comparison);

    const QFontMetricsF heading(headingFont_, &device_);
    const QFontMetricsF label(labelFont_, &device_);
    const QFontMetricsF value(valueFont_, &device_);
    // Labels and values share a line, so the taller font sets its height.
    fileLineHeight_ = std::max(label.height(), value.height()) * 1.15;
    for (const AuditTitleLine& line : fileLines_)
        fileLabelWidth_ = std::max(fileLabelWidth_, label.horizontalAdvance(line.label));
    fileLabelWidth_ += points(12);

    std::vector<QString> captions;
    for (const Column& column : columns_) captions.push_back(column.caption);
    // Needs the column widths from chooseColumns, since a narrow column wraps its caption.
    const qreal headerHeight = cellsHeight(captions, headerFont_);
    std::vector<qreal> rowHeights;
    for (const auto& cells : cells_) rowHeights.push_back(cellsHeight(cells, bodyFont_));

    // The heading, the file's lines, the header row and the first difference stay together.
    const qreal opening = heading.height() + points(4) +
                          fileLineHeight_ * qreal(fileLines_.size()) + points(8) + headerHeight +
                          (rowHeights.empty() ? 0 : rowHeights.front());
    qreal y = top + points(GapPoints);
    // With top at 0 the section already has the whole page, and moving on would only leave an
    // empty one. The gap above the heading is dropped on a new page.
    if (y + opening > bottom && top > 0) {
        ++page;
        y = 0;
    }
    heading_ = {page, y, heading.height()};
    fileTop_ = y + heading.height() + points(4);
    y = fileTop_ + fileLineHeight_ * qreal(fileLines_.size()) + points(8);
    if (!cells_.empty()) headers_.push_back({page, y, headerHeight});
    y += headerHeight;
    for (const qreal height : rowHeights) {
        // A row directly below a repeated header stays there even if it is too tall, since another
        // page would give it no more room. With bottom 1000 and a header of 20, a row of 30 at y
        // 990 moves to the next page at 20, and the following row starts at 50.
        if (y + height > bottom && y > headerHeight) {
            ++page;
            headers_.push_back({page, 0, headerHeight});
            y = headerHeight;
        }
        rows_.push_back({page, y, height});
        y += height;
    }
    lastPage_ = page;
    bottom_ = y;
}

// Fills cells_ and columns_. The code relies on exactly four captions, matching the four texts of
// a difference.
void AuditComparisonLayout::chooseColumns(const AuditComparison& comparison) {
    const std::vector<QString> captions = auditComparisonCaptions();
    for (const AuditDifference& difference : comparison.differences)
        cells_.push_back(
            {QString::number(difference.z), difference.what, difference.earlier, difference.now});
    const QFontMetricsF body(bodyFont_, &device_);
    const QFontMetricsF header(headerFont_, &device_);
    // Z and what differs as wide as their widest text; the two values share the rest.
    std::vector<qreal> widths(captions.size(), 0);
    for (std::size_t c = 0; c < 2; ++c) {
        widths[c] = header.horizontalAdvance(captions[c]);
        for (const auto& cells : cells_)
            widths[c] = std::max(widths[c], body.horizontalAdvance(cells[c]));
        // Rounding up and adding a pixel keeps the widest text from wrapping through rounding.
        // With width 1000, padding 5 and a widest text of 83.2, the column gets 84 + 1 + 10 = 95;
        // the cap would be 250.
        widths[c] = std::min(std::ceil(widths[c]) + 1 + 2 * padX_, width_ / 4);
    }
    const qreal values = std::max<qreal>(0, (width_ - widths[0] - widths[1]) / 2);
    widths[2] = widths[3] = values;
    qreal left = 0;
    for (std::size_t c = 0; c < captions.size(); ++c) {
        columns_.push_back({captions[c], left, widths[c]});
        left += widths[c];
    }
}

// The tallest cell decides, with one text line as the minimum, so a row of empty cells still has
// height.
qreal AuditComparisonLayout::cellsHeight(const std::vector<QString>& cells,
                                         const QFont& font) const {
    const QFontMetricsF metrics(font, &device_);
    qreal height = metrics.height();
    for (std::size_t c = 0; c < cells.size() && c < columns_.size(); ++c) {
        const qreal inner = columns_[c].width - 2 * padX_;
        if (cells[c].isEmpty() || metrics.horizontalAdvance(cells[c]) <= inner) continue;
        // The huge rectangle height leaves wrapping limited by width alone.
        height = std::max(
            height, metrics.boundingRect(QRectF(0, 0, inner, 1e9), Qt::TextWrapAnywhere, cells[c])
                        .height());
    }
    return height + 2 * padY_;
}

QRectF AuditComparisonLayout::fileLabelRect(int line) const {
    return QRectF(0, fileTop_ + fileLineHeight_ * line, fileLabelWidth_, fileLineHeight_);
}

QRectF AuditComparisonLayout::fileValueRect(int line) const {
    return QRectF(fileLabelWidth_, fileTop_ + fileLineHeight_ * line, width_ - fileLabelWidth_,
                  fileLineHeight_);
}

// Returns a reference, so a missing column needs the lasting Empty string. The row is not checked
// and must exist.
const QString& AuditComparisonLayout::cell(int row, int column) const {
    const auto& cells = cells_[std::size_t(row)];
    return std::size_t(column) < cells.size() ? cells[std::size_t(column)] : Empty;
}

}  // namespace korvalen
