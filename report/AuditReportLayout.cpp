#include "report/AuditReportLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

#include "common/Cp1253.h"
#include "report/ReportFonts.h"

namespace korvalen {

namespace {

// Type sizes in points. The table starts at the body size and shrinks, a quarter point at a
// time, until the grid's columns fit the page's width; below the smallest size it wraps.
constexpr qreal HeadingPoints = 14;
constexpr qreal TitlePoints = 9;
constexpr qreal FooterPoints = 7.5;
constexpr qreal BodyPoints = 8;
constexpr qreal SmallestBodyPoints = 5.5;
constexpr qreal CellPaddingPoints = 2.5;
constexpr qreal CellPaddingYPoints = 1.5;
// The marks' column is never narrower than this, so a reason wraps into a few lines at most.
constexpr qreal SmallestMarkColumnPoints = 90;

const QString Empty;

bool isNumberColumn(int column) {
    return column == ZColumn::Z || column == ZColumn::Gpn || isCountColumn(column);
}

}  // namespace

AuditReportLayout::AuditReportLayout(const AuditReport& report, const QPaintDevice& device,
                                     QSizeF pageSize)
    : device_(device), pageSize_(pageSize), dpi_(device.logicalDpiY()) {
    padX_ = points(CellPaddingPoints);
    padY_ = points(CellPaddingYPoints);
    headingFont_ = reportFont(HeadingPoints, true);
    titleFont_ = reportFont(TitlePoints);
    titleLabelFont_ = reportFont(TitlePoints, true);
    footerFont_ = reportFont(FooterPoints);
    titleLines_ = auditTitleLines(report);

    const QFontMetricsF footer(footerFont_, &device_);
    const qreal footerHeight = footer.height() + points(4);
    footerRect_ = QRectF(0, pageSize_.height() - footerHeight, pageSize_.width(), footerHeight);
    tableBottom_ = footerRect_.top() - points(4);

    layOutTitle();
    layOutBusiness(report);
    front_.emplace(report, device_, pageSize_.width(), tableBottom_, titleBottom_);
    chooseColumns(report);
    measureRows();
    paginate();
    layOutComparison(report);
    layOutEnd();
}

int AuditReportLayout::pageCount() const {
    const int withComparison = comparison_ ? comparison_->lastPage() + 1 : 0;
    return std::max({int(pages_.size()), withComparison, endPage_ + 1});
}

// The comparison section follows the last row of the table.
void AuditReportLayout::layOutComparison(const AuditReport& report) {
    if (!report.comparison) return;
    const Page& last = pages_.back();
    const qreal end = last.endRow > last.firstRow ? rowTops_[std::size_t(last.endRow - 1)] +
                                                        rowHeights_[std::size_t(last.endRow - 1)]
                                                  : last.tableTop + headerHeight_;
    comparison_.emplace(*report.comparison, device_, pageSize_.width(), tableBottom_,
                        int(pages_.size()) - 1, end);
}

void AuditReportLayout::layOutTitle() {
    const QFontMetricsF heading(headingFont_, &device_);
    headingRect_ = QRectF(0, 0, pageSize_.width(), heading.height());
    const QFontMetricsF label(titleLabelFont_, &device_);
    const QFontMetricsF value(titleFont_, &device_);
    titleLineHeight_ = std::max(label.height(), value.height()) * 1.15;
    for (const AuditTitleLine& line : titleLines_)
        titleLabelWidth_ = std::max(titleLabelWidth_, label.horizontalAdvance(line.label));
    titleLabelWidth_ += points(12);
    titleTop_ = headingRect_.bottom() + points(6);
    titleBottom_ = titleTop_ + titleLineHeight_ * qreal(titleLines_.size()) + points(10);
}

// Beside the title lines, right-aligned on the page, when the widest title value leaves room
// for it; else under them.
void AuditReportLayout::layOutBusiness(const AuditReport& report) {
    businessLines_ = report.businessLines;
    const std::vector<HeaderPeriod> history = auditHeaderHistory(report);
    if (history.size() > 1) businessLines_.clear();
    if (history.size() == 1) {
        businessLines_ = headerLinesShown(history.front());
        while (!businessLines_.isEmpty() && businessLines_.back().trimmed().isEmpty())
            businessLines_.removeLast();
    }
    if (businessLines_.isEmpty()) return;
    const QFontMetricsF label(titleLabelFont_, &device_);
    const QFontMetricsF value(titleFont_, &device_);
    businessWidth_ = label.horizontalAdvance(auditBusinessCaption());
    for (const QString& line : businessLines_)
        businessWidth_ = std::max(businessWidth_, value.horizontalAdvance(line));
    businessWidth_ = std::ceil(businessWidth_) + 1;
    qreal widestValue = 0;
    for (const AuditTitleLine& line : titleLines_)
        widestValue = std::max(widestValue, value.horizontalAdvance(line.value));
    const qreal height = titleLineHeight_ * qreal(businessLines_.size() + 1);
    businessLeft_ = pageSize_.width() - businessWidth_;
    if (titleLabelWidth_ + widestValue + points(24) <= businessLeft_) {
        businessTop_ = titleTop_;
        titleBottom_ = std::max(titleBottom_, businessTop_ + height + points(10));
    } else {
        businessLeft_ = 0;
        businessTop_ = titleBottom_ - points(4);
        titleBottom_ = businessTop_ + height + points(10);
    }
}

QRectF AuditReportLayout::businessCaptionRect() const {
    return QRectF(businessLeft_, businessTop_, businessWidth_, titleLineHeight_);
}

QRectF AuditReportLayout::businessLineRect(int line) const {
    return QRectF(businessLeft_, businessTop_ + titleLineHeight_ * (line + 1), businessWidth_,
                  titleLineHeight_);
}

bool AuditReportLayout::edited(int row, int column) const {
    const auto& cells = editedCells_[std::size_t(row)];
    return std::size_t(column) < cells.size() && cells[std::size_t(column)];
}

QRectF AuditReportLayout::titleLabelRect(int line) const {
    return QRectF(0, titleTop_ + titleLineHeight_ * line, titleLabelWidth_, titleLineHeight_);
}

QRectF AuditReportLayout::titleValueRect(int line) const {
    return QRectF(titleLabelWidth_, titleTop_ + titleLineHeight_ * line,
                  pageSize_.width() - titleLabelWidth_, titleLineHeight_);
}

const QString& AuditReportLayout::cell(int row, int column) const {
    const auto& cells = cells_[std::size_t(row)];
    return std::size_t(column) < cells.size() ? cells[std::size_t(column)] : Empty;
}

void AuditReportLayout::chooseColumns(const AuditReport& report) {
    for (int column = 0; column < ZFieldCount; ++column)
        if (column != ZColumn::Ds2 || report.withSecondSignature) gridColumns_.push_back(column);
    marks_ = auditRowMarks(report.rows);
    const std::vector<QString> editMarks = auditHandEditMarks(report);
    cells_.reserve(report.rows.size());
    editedCells_.resize(report.rows.size());
    integrityMarked_.resize(report.rows.size());
    for (std::size_t row = 0; row < report.rows.size(); ++row) {
        integrityMarked_[row] = !marks_[row].isEmpty();
        if (!editMarks[row].isEmpty())
            marks_[row] +=
                (marks_[row].isEmpty() ? QString() : QStringLiteral("; ")) + editMarks[row];
        const ZRowEdit* edit = report.handEdits.find(report.rows[row].id);
        std::vector<QString> cells;
        cells.reserve(gridColumns_.size() + 1);
        for (const int column : gridColumns_) {
            const QString text = auditCellText(report.rows[row], column);
            const bool changed = edit && edit->changed(column);
            if (changed) {
                editedCells_[row].resize(gridColumns_.size() + 1, false);
                editedCells_[row][cells.size()] = true;
            }
            cells.push_back(changed ? auditEditedCellText(text) : text);
        }
        cells.push_back(marks_[row]);
        cells_.push_back(std::move(cells));
    }
    for (const int column : gridColumns_)
        columns_.push_back({zColumnInfoOf(column).label.trimmed(), 0, 0,
                            isNumberColumn(column) ? Qt::AlignRight : Qt::AlignLeft});
    columns_.push_back({auditMarkColumnCaption(), 0, 0, Qt::AlignLeft});

    // Text widths grow with the type size, so the size that fits is found in one step from the
    // width at the body size, then checked; measuring every cell is most of the layout's time.
    qreal body = BodyPoints;
    qreal scale = 1;
    while (!fitColumns(body, body <= SmallestBodyPoints, &scale))
        body =
            std::max(SmallestBodyPoints, std::floor(std::min(body * scale, body - 0.25) * 4) / 4);
}

// Sizes the columns at `bodyPoints`: each grid column as wide as its widest cell or the longest
// word of its caption, the marks' column the rest. False when that does not fit and a smaller
// size may, with `scale` set to the share of the width that fits; at the last size the grid's
// columns are narrowed in proportion and wrap.
bool AuditReportLayout::fitColumns(qreal bodyPoints, bool last, qreal* scale) {
    bodyFont_ = reportFont(bodyPoints);
    headerFont_ = reportFont(bodyPoints, true);
    const QFontMetricsF body(bodyFont_, &device_);
    const QFontMetricsF header(headerFont_, &device_);
    const std::size_t markColumn = columns_.size() - 1;

    std::vector<qreal> widths(columns_.size(), 0);
    for (std::size_t c = 0; c < columns_.size(); ++c)
        widths[c] = widestWord(header, columns_[c].caption);
    for (const auto& cells : cells_)
        for (std::size_t c = 0; c < markColumn; ++c)
            if (!cells[c].isEmpty())
                widths[c] = std::max(widths[c], body.horizontalAdvance(cells[c]));
    // A pixel to spare: a text exactly as wide as its column is never in doubt.
    for (qreal& width : widths) width = std::ceil(width) + 1;
    qreal markWords = std::max(widths[markColumn], points(SmallestMarkColumnPoints) - 2 * padX_);
    for (const QString& mark : marks_)
        if (!mark.isEmpty()) markWords = std::max(markWords, widestWord(body, mark));

    qreal gridWidth = 0;
    for (std::size_t c = 0; c < markColumn; ++c) gridWidth += widths[c] + 2 * padX_;
    const qreal available = pageSize_.width() - (markWords + 2 * padX_);
    wrapAnywhere_ = false;
    if (gridWidth > available) {
        *scale = available / gridWidth;
        if (!last) return false;
        const qreal scale = available / gridWidth;
        for (std::size_t c = 0; c < markColumn; ++c)
            widths[c] = (widths[c] + 2 * padX_) * scale - 2 * padX_;
        gridWidth = available;
        wrapAnywhere_ = true;
    }

    qreal left = 0;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        columns_[c].left = left;
        columns_[c].width = c == markColumn ? pageSize_.width() - gridWidth : widths[c] + 2 * padX_;
        left += columns_[c].width;
    }
    tableWidth_ = left;
    return true;
}

void AuditReportLayout::measureRows() {
    const QFontMetricsF body(bodyFont_, &device_);
    const QFontMetricsF header(headerFont_, &device_);
    const int wrap = wrapAnywhere_ ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
    const auto textHeight = [wrap](const QFontMetricsF& metrics, qreal width, const QString& text) {
        if (metrics.horizontalAdvance(text) <= width) return metrics.height();
        return metrics.boundingRect(QRectF(0, 0, width, 1e9), wrap, text).height();
    };

    headerHeight_ = 0;
    for (const Column& column : columns_)
        headerHeight_ =
            std::max(headerHeight_, textHeight(header, column.width - 2 * padX_, column.caption));
    headerHeight_ += 2 * padY_;

    const std::size_t markColumn = columns_.size() - 1;
    rowHeights_.reserve(cells_.size());
    for (const auto& cells : cells_) {
        qreal height = body.height();
        // Only the marks wrap, unless every column is narrower than its text.
        for (std::size_t c = wrapAnywhere_ ? 0 : markColumn; c < cells.size(); ++c)
            if (!cells[c].isEmpty())
                height =
                    std::max(height, textHeight(body, columns_[c].width - 2 * padX_, cells[c]));
        rowHeights_.push_back(height + 2 * padY_);
    }
}

void AuditReportLayout::paginate() {
    const qreal bottom = tableBottom_;
    // The table starts under the sections before it, on the page they end on.
    for (int before = 0; before < front_->lastPage(); ++before)
        pages_.push_back(Page{0, 0, 0, false});
    Page page{0, 0, front_->bottom() + points(10)};
    const qreal firstRow = rowHeights_.empty() ? 0 : rowHeights_.front();
    if (page.tableTop + headerHeight_ + firstRow > bottom && page.tableTop > 0) {
        pages_.push_back(Page{0, 0, 0, false});
        page.tableTop = 0;
    }
    qreal y = page.tableTop + headerHeight_;
    rowTops_.reserve(rowHeights_.size());
    for (int row = 0; row < int(rowHeights_.size()); ++row) {
        const qreal height = rowHeights_[std::size_t(row)];
        // A row that does not fit goes whole to the next page; one taller than a whole page
        // (it cannot happen at these sizes) keeps a page to itself.
        if (y + height > bottom && page.endRow > page.firstRow) {
            pages_.push_back(page);
            page = Page{row, row, 0};
            y = headerHeight_;
        }
        rowTops_.push_back(y);
        y += height;
        page.endRow = row + 1;
    }
    pages_.push_back(page);
    tableEnd_ = y;
}

// Under the last row (or the comparison section) when it fits there, else alone on a page of
// its own.
void AuditReportLayout::layOutEnd() {
    const QFontMetricsF end(titleLabelFont_, &device_);
    const qreal lineHeight = end.height() * 1.15;
    const qreal boxHeight = points(70);
    const qreal height = points(10) + lineHeight + points(10) + lineHeight + boxHeight;
    // After the comparison section when there is one, else after the table's last row.
    endPage_ = comparison_ ? comparison_->lastPage() : int(pages_.size()) - 1;
    const qreal contentEnd = comparison_ ? comparison_->bottom() : tableEnd_;
    qreal top = contentEnd + points(10);
    if (contentEnd + height > tableBottom_) {
        ++endPage_;
        top = 0;
        if (!comparison_)
            pages_.push_back(Page{int(rowHeights_.size()), int(rowHeights_.size()), 0, false});
    }
    endLineRect_ = QRectF(0, top, pageSize_.width(), lineHeight);
    const qreal boxWidth = std::min(points(260), pageSize_.width() / 2);
    const qreal boxTop = endLineRect_.bottom() + points(10);
    signatureRect_ = QRectF(pageSize_.width() - boxWidth, boxTop, boxWidth, lineHeight + boxHeight);
    signatureDateRect_ = QRectF(0, boxTop, signatureRect_.left() - points(20), lineHeight);
}

}  // namespace korvalen
