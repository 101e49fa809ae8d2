#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>

#include "report/AuditReportLayout.h"
#include "report/AuditReportPainter.h"
#include "tests/report/ReportSamples.h"

using namespace korvalen;

namespace {

struct LayoutCase {
    const char* legend;
    int rows;
    bool fp700;
    int longMarksEvery;  // 0: none; else every n-th row repeats Z and loses its date
};

AuditReport caseReport(const LayoutCase& c) {
    std::vector<ZRow> rows = cleanRows(c.rows, c.fp700);
    for (int i = 1; c.longMarksEvery > 0 && i < c.rows; i += c.longMarksEvery) {
        rows[std::size_t(i)].number = rows[std::size_t(i - 1)].number;
        rows[std::size_t(i)].madeAt = 0;
    }
    AuditReport report = sampleReport(std::move(rows), c.fp700);
    // Read after the last report, so that no row is dated after the read.
    if (!report.rows.empty()) report.readAt = report.rows.back().madeAt + 1;
    return report;
}

class AuditLayout : public ::testing::TestWithParam<LayoutCase> {
  protected:
    AuditLayout() : writer_(&buffer_) {
        buffer_.open(QIODevice::WriteOnly);
        writer_.setPageLayout(auditPageLayout());
        writer_.setResolution(600);
    }
    QSizeF pageSize() const { return QSizeF(writer_.width(), writer_.height()); }

    QBuffer buffer_;
    QPdfWriter writer_;
};

// Every row once, in table order, whole on one page; each page but the last as full as the next
// row allows; the header row on top of every page's table and the title block on the first only;
// the table under the findings, on the page they end on or the next.
TEST_P(AuditLayout, RowsFillThePagesWholeAndInOrder) {
    const LayoutCase& c = GetParam();
    const AuditReport report = caseReport(c);
    const AuditReportLayout layout(report, writer_, pageSize());
    const qreal bottom = layout.tableBottom();
    EXPECT_LT(bottom, layout.footerRect().top());
    ASSERT_GE(layout.pageCount(), 1);
    int expectedFirst = 0;
    for (int p = 0; p < layout.pageCount(); ++p) {
        const AuditReportLayout::Page& page = layout.page(p);
        SCOPED_TRACE(testing::Message() << c.legend << ", page " << p + 1);
        const bool beforeTable = p <= layout.front().lastPage() && expectedFirst == 0;
        if (!page.table && beforeTable) {
            // The findings' pages before the table's first: no row there.
            EXPECT_EQ(page.endRow, 0);
            continue;
        }
        if (!page.table) {
            // The report's end alone: only ever the last page, after every row.
            EXPECT_EQ(p, layout.pageCount() - 1);
            EXPECT_EQ(page.firstRow, c.rows);
            EXPECT_EQ(page.endRow, c.rows);
            continue;
        }
        EXPECT_EQ(page.firstRow, expectedFirst);
        EXPECT_TRUE(page.endRow > page.firstRow || c.rows == 0);
        if (p == layout.front().lastPage()) {
            EXPECT_GT(page.tableTop, layout.front().bottom());
            if (p == 0) {
                EXPECT_GT(page.tableTop,
                          layout.titleLabelRect(int(layout.titleLines().size()) - 1).bottom());
            }
        } else {
            EXPECT_EQ(page.tableTop, 0);
        }
        qreal y = page.tableTop + layout.headerHeight();
        for (int row = page.firstRow; row < page.endRow; ++row) {
            EXPECT_DOUBLE_EQ(layout.rowTop(row), y) << "row " << row;
            y += layout.rowHeight(row);
        }
        EXPECT_LE(y, bottom);
        if (p + 1 < layout.pageCount() && layout.page(p + 1).table) {
            EXPECT_GT(y + layout.rowHeight(page.endRow), bottom) << "room left for a row";
        }
        expectedFirst = page.endRow;
    }
    EXPECT_EQ(expectedFirst, c.rows);
}

// The last page ends with the end line and the signature box, under the last row and above
// the footer; they go to a page of their own only when the last table page has no room.
TEST_P(AuditLayout, TheLastPageEndsWithTheEndLineAndTheSignatureBox) {
    const LayoutCase& c = GetParam();
    const AuditReport report = caseReport(c);
    const AuditReportLayout layout(report, writer_, pageSize());
    const AuditReportLayout::Page& last = layout.page(layout.pageCount() - 1);
    const qreal endTop = layout.endLineRect().top();
    const qreal endBottom = layout.signatureRect().bottom();
    EXPECT_LE(endBottom, layout.tableBottom()) << c.legend;
    EXPECT_GT(layout.signatureRect().height(), layout.endLineRect().height() * 3);
    EXPECT_GE(layout.signatureRect().top(), layout.endLineRect().bottom());
    EXPECT_LE(layout.signatureRect().right(), pageSize().width() + 0.01);
    EXPECT_LE(layout.signatureDateRect().right(), layout.signatureRect().left());
    if (last.table) {
        const qreal tableEnd = last.endRow > last.firstRow ? layout.rowTop(last.endRow - 1) +
                                                                 layout.rowHeight(last.endRow - 1)
                                                           : last.tableTop + layout.headerHeight();
        EXPECT_GT(endTop, tableEnd) << c.legend;
    } else {
        ASSERT_GE(layout.pageCount(), 2);
        const AuditReportLayout::Page& before = layout.page(layout.pageCount() - 2);
        const qreal tableEnd =
            layout.rowTop(before.endRow - 1) + layout.rowHeight(before.endRow - 1);
        EXPECT_GT(tableEnd + (endBottom - endTop), layout.tableBottom()) << "it fitted there";
        EXPECT_EQ(endTop, 0);
    }
}

// The grid's visible columns then the marks' column, within the page's width; no cell's text is
// wider than its column, and a mark that wraps fits its row's height.
TEST_P(AuditLayout, ColumnsHoldTheirTextWithinThePage) {
    const LayoutCase& c = GetParam();
    const AuditReport report = caseReport(c);
    const AuditReportLayout layout(report, writer_, pageSize());
    QStringList captions;
    for (const auto& column : layout.columns()) captions << column.caption;
    QStringList expected{"Ημερομηνία - Ώρα", "α/α Ζ", "Γεν. ΔΦΣΣ.", "Γενική Ημερήσια Υπογραφή"};
    if (c.fp700) expected << "Hμερήσια Σύνοψη Υπογραφής Δεδομένων";
    expected << "Αποσυνδέσεις"
             << "Βλάβες"
             << "Αλλ. Λεκτικών"
             << "Επεμβάσεις"
             << "Σήμανση ελέγχου";
    EXPECT_EQ(captions, expected);
    EXPECT_LE(layout.tableWidth(), pageSize().width() + 0.01);
    EXPECT_FALSE(layout.wrapsAnywhere());

    const QFontMetricsF body(layout.bodyFont(), &writer_);
    const int markColumn = int(layout.columns().size()) - 1;
    const qreal pad = layout.cellPadding();
    for (int row = 0; row < c.rows; ++row) {
        for (int column = 0; column < markColumn; ++column)
            ASSERT_LE(body.horizontalAdvance(layout.cell(row, column)),
                      layout.columns()[std::size_t(column)].width - 2 * pad)
                << "row " << row << ", column " << column;
        const QString& mark = layout.cell(row, markColumn);
        EXPECT_EQ(layout.marked(row), !mark.isEmpty());
        const QRectF needed = body.boundingRect(
            QRectF(0, 0, layout.columns().back().width - 2 * pad, 1e9), Qt::TextWordWrap, mark);
        ASSERT_LE(needed.height(), layout.rowHeight(row)) << "row " << row;
    }
    if (c.longMarksEvery > 0) {
        qreal shortest = 1e9, tallest = 0;
        for (int row = 0; row < c.rows; ++row) {
            shortest = std::min(shortest, layout.rowHeight(row));
            tallest = std::max(tallest, layout.rowHeight(row));
        }
        EXPECT_GT(tallest, shortest * 1.5) << "a mark of two findings takes more lines";
    }
}

INSTANTIATE_TEST_SUITE_P(Tables, AuditLayout,
                         ::testing::Values(LayoutCase{"one FP-500 row", 1, false, 0},
                                           LayoutCase{"no rows at all", 0, true, 0},
                                           LayoutCase{"10,000 FP-700 rows", 10000, true, 0},
                                           LayoutCase{"rows of two marks each, wrapped", 300, true,
                                                      2}));

}  // namespace
