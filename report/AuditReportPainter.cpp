/*
 * Draws an audit report on a paged device and, on top of that, renders it as PDF bytes in memory.
 * Every position, font and page break is settled first by one AuditReportLayout built for the
 * device's size, and the painter then walks the pages in order and draws what falls on each.
 * Because the layout is finished before the first stroke, totals such as the page count can be
 * printed on page one. The PDF function only sets up a writer and hands it to the same printing
 * function, so paper and PDF share one drawing path. Failures come back as false or as an empty
 * byte array.
 */
#include "report/AuditReportPainter.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

#include "report/AuditReportLayout.h"

namespace korvalen {

namespace {

// The grid's colours on paper: the header row in a grey that prints on any printer, a marked row
// in the grid's amber, which a black-and-white printer gives as a lighter grey.
const QColor HeaderShade(215, 215, 215);
// Filled under a whole row, so the text and rules drawn later stay visible on it.
const QColor MarkShade(255, 214, 150);
// A cell changed by hand: the grid's violet, a mid grey in black and white.
const QColor EditShade(220, 200, 255);
// Used for lines only; text is drawn in black, so methods that do both switch the pen between
// them.
const QColor RuleColour(90, 90, 90);

// Draws single pages from a finished layout. The painter's pen and font carry over from one method
// to the next, so each method sets what it needs before it draws, and a new one must do the same.
class ReportPainter {
  public:
    // The layout must have been made from this same report and for the painter's device: its
    // rectangles are in that device's pixels, and its row numbers are also the report's.
    ReportPainter(const AuditReport& report, const AuditReportLayout& layout, QPainter& painter)
        : report_(report), layout_(layout), painter_(painter) {}

    // Indexes are zero-based and run to the layout's pageCount(), which can be more than
    // tablePageCount().
    void paintPage(int index) {
        // page() reads its vector without a range check, so this test must come first. With 3
        // table pages and a comparison ending on page index 4, indexes 3 and 4 skip this block.
        if (index < layout_.tablePageCount()) {
            const AuditReportLayout::Page& page = layout_.page(index);
            if (index == 0) {
                paintTitle();
                paintBusiness();
            }
            paintFront(index);
            // False on pages filled by the sections before the table, as well as on one holding
            // only the report's end; neither gets a header row.
            if (page.table) {
                paintHeader(page.tableTop);
                paintRows(page);
            }
        }
        // Outside the block above because the section starts on the table's last page and may run
        // on past it.
        if (layout_.comparison()) paintComparison(*layout_.comparison(), index);
        if (index == layout_.endPage()) paintEnd();
        paintFooter(index);
    }

  private:
    // At 600 dpi this is 600 / 144, about 4.2 pixels, so lines keep the same thickness on paper at
    // any resolution.
    qreal hairline() const { return painter_.device()->logicalDpiY() / 144.0; }  // half a point

    void paintTitle() {
        painter_.setPen(Qt::black);
        painter_.setFont(layout_.headingFont());
        painter_.drawText(layout_.headingRect(), Qt::AlignLeft | Qt::AlignVCenter,
                          auditReportHeading());
        const auto& lines = layout_.titleLines();
        for (int i = 0; i < int(lines.size()); ++i) {
            painter_.setFont(layout_.titleLabelFont());
            painter_.drawText(layout_.titleLabelRect(i), Qt::AlignLeft | Qt::AlignVCenter,
                              lines[std::size_t(i)].label);
            painter_.setFont(layout_.titleFont());
            painter_.drawText(layout_.titleValueRect(i), Qt::AlignLeft | Qt::AlignVCenter,
                              lines[std::size_t(i)].value);
        }
    }

    void paintBusiness() {
        const QStringList& lines = layout_.businessLines();
        // The layout leaves the business's rectangles unset when it has no lines, so the caption
        // must be skipped too.
        if (lines.isEmpty()) return;
        painter_.setPen(Qt::black);
        painter_.setFont(layout_.titleLabelFont());
        painter_.drawText(layout_.businessCaptionRect(), Qt::AlignLeft | Qt::AlignVCenter,
                          auditBusinessCaption());
        painter_.setFont(layout_.titleFont());
        for (int i = 0; i < int(lines.size()); ++i)
            painter_.drawText(layout_.businessLineRect(i), Qt::AlignLeft | Qt::AlignVCenter,
                              lines[i]);
    }

    // The headers through time and the findings on page `index`: a heading or a group's
    // caption across the page, an entry as its Z, its text and (a header's) its ΑΦΜ.
    void paintFront(int index) {
        const AuditFrontLayout& front = layout_.front();
        painter_.setPen(Qt::black);
        const qreal textLeft = front.leftWidth();
        // What the two side columns leave. Without an ΑΦΜ column the right width is 0 and the text
        // runs to the page's edge.
        const qreal textWidth = front.width() - front.leftWidth() - front.rightWidth();
        for (const AuditFrontLayout::Item& item : front.items()) {
            // The list holds the items of all pages, so each page scans it whole and picks its
            // own.
            if (item.page != index) continue;
            painter_.setFont(front.font(item.role));
            const int flags = Qt::AlignLeft | Qt::AlignTop;
            if (item.whole()) {
                painter_.drawText(QRectF(0, item.top, front.width(), item.height),
                                  flags | item.wrap, item.text);
                continue;
            }
            painter_.drawText(QRectF(0, item.top, front.leftWidth(), item.height), flags,
                              item.left);
            painter_.drawText(QRectF(textLeft, item.top, textWidth, item.height), flags | item.wrap,
                              item.text);
            if (!item.right.isEmpty())
                painter_.drawText(
                    QRectF(textLeft + textWidth, item.top, front.rightWidth(), item.height), flags,
                    item.right);
        }
    }

    // The end line, then a line for the date and a box to sign and stamp in.
    void paintEnd() {
        painter_.setPen(Qt::black);
        painter_.setFont(layout_.titleLabelFont());
        // The page count includes the page this line stands on, since the layout placed the end
        // before any painting began.
        painter_.drawText(layout_.endLineRect(), Qt::AlignLeft | Qt::AlignVCenter,
                          auditEndLine(int(report_.rows.size()), layout_.pageCount()));
        painter_.setFont(layout_.titleFont());
        const QRectF date = layout_.signatureDateRect();
        painter_.drawText(date, Qt::AlignLeft | Qt::AlignVCenter,
                          auditSignatureDateCaption() + QStringLiteral(":"));
        const QRectF box = layout_.signatureRect();
        const qreal pad = layout_.cellPadding();
        // The caption takes the top line of the box; the layout made the box 70 points taller than
        // that line to leave room for signing.
        painter_.drawText(box.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignTop,
                          auditSignatureCaption());
        // Set only after the texts above, because drawText takes its colour from the pen.
        QPen pen(RuleColour);
        pen.setWidthF(hairline());
        painter_.setPen(pen);
        // One colon more than the caption is drawn with, so the rule starts a colon's width after
        // the text instead of touching it.
        const qreal dateLeft = QFontMetricsF(layout_.titleFont(), painter_.device())
                                   .horizontalAdvance(auditSignatureDateCaption() + "::");
        // If the caption is wider than its rectangle, the maximum gives a line of no length rather
        // than one running back through the text.
        painter_.drawLine(QPointF(dateLeft, date.bottom()),
                          QPointF(std::max(dateLeft, date.right()), date.bottom()));
        painter_.drawRect(box);
    }

    void paintHeader(qreal top) {
        const QRectF band(0, top, layout_.tableWidth(), layout_.headerHeight());
        // The shade goes first, or it would cover the captions.
        painter_.fillRect(band, HeaderShade);
        painter_.setFont(layout_.headerFont());
        painter_.setPen(Qt::black);
        const qreal pad = layout_.cellPadding();
        for (const AuditReportLayout::Column& column : layout_.columns())
            painter_.drawText(QRectF(column.left + pad, top, column.width - 2 * pad, band.height()),
                              Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                              column.caption);
    }

    void paintRows(const AuditReportLayout::Page& page) {
        const auto& columns = layout_.columns();
        const qreal pad = layout_.cellPadding();
        const int markColumn = int(columns.size()) - 1;
        // Grid columns are at least as wide as their widest cell, so one line is enough, until the
        // layout has had to narrow them; then cells break anywhere, as their heights were
        // measured.
        const int wrap = layout_.wrapsAnywhere() ? Qt::TextWrapAnywhere : Qt::TextSingleLine;
        painter_.setFont(layout_.bodyFont());
        for (int row = page.firstRow; row < page.endRow; ++row) {
            const qreal top = layout_.rowTop(row);
            const qreal height = layout_.rowHeight(row);
            // Only integrity findings shade the row. A row that was merely edited by hand has text
            // in its marks' cell but stays white here.
            if (layout_.marked(row))
                painter_.fillRect(QRectF(0, top, layout_.tableWidth(), height), MarkShade);
            for (int c = 0; c < int(columns.size()); ++c) {
                const auto& column = columns[std::size_t(c)];
                // Painted over the row's shade, so an edited cell in a marked row shows violet
                // within amber. It comes before the empty-text test so that a changed cell without
                // text is still shaded.
                if (layout_.edited(row, c))
                    painter_.fillRect(QRectF(column.left, top, column.width, height), EditShade);
                const QString& text = layout_.cell(row, c);
                if (text.isEmpty()) continue;
                const int flags = int(column.alignment) | Qt::AlignVCenter |
                                  (c == markColumn ? int(Qt::TextWordWrap) : wrap);
                painter_.drawText(QRectF(column.left + pad, top, column.width - 2 * pad, height),
                                  flags, text);
            }
        }
        // Last, so that no shade covers a line. It runs even when the page has no rows, which
        // leaves the header row framed.
        paintRules(page);
    }

    // The table's lines: under the header and every row, and between the columns.
    void paintRules(const AuditReportLayout::Page& page) {
        QPen pen(RuleColour);
        pen.setWidthF(hairline());
        painter_.setPen(pen);
        const qreal width = layout_.tableWidth();
        const qreal top = page.tableTop;
        // Moves down with each row below and ends at the last one's lower edge, which is how far
        // the column lines reach; without rows it stays at the header's.
        qreal bottom = top + layout_.headerHeight();
        painter_.drawLine(QPointF(0, top), QPointF(width, top));
        painter_.drawLine(QPointF(0, bottom), QPointF(width, bottom));
        for (int row = page.firstRow; row < page.endRow; ++row) {
            bottom = layout_.rowTop(row) + layout_.rowHeight(row);
            painter_.drawLine(QPointF(0, bottom), QPointF(width, bottom));
        }
        for (const AuditReportLayout::Column& column : layout_.columns())
            painter_.drawLine(QPointF(column.left, top), QPointF(column.left, bottom));
        // The loop draws each column's left edge only, so the table's right edge needs its own
        // line.
        painter_.drawLine(QPointF(width, top), QPointF(width, bottom));
    }

    // The comparison section's part on page `index`: its heading and file lines, and its table's
    // header row and differences there.
    void paintComparison(const AuditComparisonLayout& section, int index) {
        painter_.setPen(Qt::black);
        // Places in the section carry page numbers of the whole report, so they compare directly
        // with `index`. The file lines have no page of their own here and go with the heading.
        if (section.heading().page == index) {
            painter_.setFont(section.headingFont());
            painter_.drawText(
                QRectF(0, section.heading().top, section.tableWidth(), section.heading().height),
                Qt::AlignLeft | Qt::AlignVCenter, auditComparisonHeading());
            const auto& lines = section.fileLines();
            for (int i = 0; i < int(lines.size()); ++i) {
                painter_.setFont(section.labelFont());
                painter_.drawText(section.fileLabelRect(i), Qt::AlignLeft | Qt::AlignVCenter,
                                  lines[std::size_t(i)].label);
                painter_.setFont(section.valueFont());
                painter_.drawText(section.fileValueRect(i), Qt::AlignLeft | Qt::AlignVCenter,
                                  lines[std::size_t(i)].value);
            }
        }
        const qreal pad = section.cellPadding();
        const auto& columns = section.columns();
        // Prepared once and set again after each text, since the texts need the black pen in
        // between.
        QPen pen(RuleColour);
        pen.setWidthF(hairline());
        for (const AuditComparisonLayout::Place& header : section.headers()) {
            if (header.page != index) continue;
            painter_.fillRect(QRectF(0, header.top, section.tableWidth(), header.height),
                              HeaderShade);
            painter_.setPen(Qt::black);
            painter_.setFont(section.headerFont());
            for (const auto& column : columns)
                painter_.drawText(
                    QRectF(column.left + pad, header.top, column.width - 2 * pad, header.height),
                    Qt::AlignLeft | Qt::AlignVCenter, column.caption);
            painter_.setPen(pen);
            painter_.drawLine(QPointF(0, header.top + header.height),
                              QPointF(section.tableWidth(), header.top + header.height));
        }
        const auto& rows = section.rows();
        for (int row = 0; row < int(rows.size()); ++row) {
            const AuditComparisonLayout::Place& place = rows[std::size_t(row)];
            if (place.page != index) continue;
            painter_.setPen(Qt::black);
            painter_.setFont(section.bodyFont());
            for (int c = 0; c < int(columns.size()); ++c) {
                const auto& column = columns[std::size_t(c)];
                painter_.drawText(
                    QRectF(column.left + pad, place.top, column.width - 2 * pad, place.height),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWrapAnywhere, section.cell(row, c));
            }
            painter_.setPen(pen);
            painter_.drawLine(QPointF(0, place.top + place.height),
                              QPointF(section.tableWidth(), place.top + place.height));
        }
    }

    // Identity and page number share one band, at its left and right; the index is zero-based, so
    // the first page is passed on as 1.
    void paintFooter(int index) {
        const QRectF band = layout_.footerRect();
        QPen pen(RuleColour);
        pen.setWidthF(hairline());
        painter_.setPen(pen);
        painter_.drawLine(band.topLeft(), band.topRight());
        painter_.setPen(Qt::black);
        painter_.setFont(layout_.footerFont());
        painter_.drawText(band, Qt::AlignLeft | Qt::AlignBottom, auditFooterIdentity(report_));
        painter_.drawText(band, Qt::AlignRight | Qt::AlignBottom,
                          auditPageNumberText(index + 1, layout_.pageCount()));
    }

    const AuditReport& report_;
    const AuditReportLayout& layout_;
    QPainter& painter_;
};

}  // namespace

// A4 on its side less 10 mm all round leaves 277 by 190 mm to print on.
QPageLayout auditPageLayout() {
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10),
                       QPageLayout::Millimeter);
}

// The device's page layout and resolution must be set before the call, as the size is read once
// here and holds for all pages. False means that painting could not start, a new page failed or
// painting could not be finished; pages already sent are not taken back.
bool printAuditReport(const AuditReport& report, QPagedPaintDevice& device) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    // The painter's origin is the printable area's top left.
    const AuditReportLayout layout(report, device, QSizeF(device.width(), device.height()));
    ReportPainter pages(report, layout, painter);
    for (int index = 0; index < layout.pageCount(); ++index) {
        // The device already stands on its first page when painting begins, so asking for one at
        // index 0 would leave a blank sheet in front. On failure the painter's destructor ends the
        // painting.
        if (index > 0 && !device.newPage()) return false;
        pages.paintPage(index);
    }
    return painter.end();
}

// An empty array means failure; a partly written document is dropped rather than returned.
QByteArray auditReportPdf(const AuditReport& report) {
    QByteArray bytes;
    {
        // The inner block destroys the writer and then the buffer, in reverse order of
        // declaration, before the bytes are returned, so neither is still using them.
        QBuffer buffer(&bytes);
        if (!buffer.open(QIODevice::WriteOnly)) return {};
        QPdfWriter writer(&buffer);
        writer.setPageLayout(auditPageLayout());
        // Must precede printing, which measures in these pixels. At 600 dpi a point is about 8.3
        // pixels, so an 8 point body size is about 67 pixels.
        writer.setResolution(600);
        writer.setCreator(QStringLiteral("Korvalen"));
        writer.setTitle(auditReportHeading() + QStringLiteral(" — ") + auditFooterIdentity(report));
        if (!printAuditReport(report, writer)) return {};
    }
    return bytes;
}

}  // namespace korvalen
