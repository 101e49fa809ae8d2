/*
 * Lays out the header history and the findings as one flat list of items flowing down the pages.
 * headersItems and findingsItems first append the texts; the constructor then measures them all to
 * fix the column widths, and only after that wraps each item and gives it a page, top and height.
 * List order is therefore the order on paper.
 */
#include "report/AuditFrontLayout.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <algorithm>
#include <cmath>

#include "report/ReportFonts.h"

namespace korvalen {

namespace {

constexpr qreal HeadingPoints = 11;
constexpr qreal CaptionPoints = 9;
constexpr qreal EntryPoints = 8;
constexpr qreal GapPoints = 10;
constexpr qreal ColumnGapPoints = 8;

}  // namespace

AuditFrontLayout::AuditFrontLayout(const AuditReport& report, const QPaintDevice& device,
                                   qreal width, qreal bottom, qreal top)
    : device_(device), dpi_(device.logicalDpiY()), width_(width) {
    headingFont_ = reportFont(HeadingPoints, true);
    captionFont_ = reportFont(CaptionPoints, true);
    entryFont_ = reportFont(EntryPoints);
    headersItems(report);
    findingsItems(report);

    // The Z column as wide as its widest text, the ΑΦΜ's too; the text takes the rest.
    const QFontMetricsF entry(entryFont_, &device_);
    const QFontMetricsF caption(captionFont_, &device_);
    for (const Item& item : items_) {
        // Headings take no part in the column widths.
        if (item.role == Role::Heading) continue;
        const QFontMetricsF& metrics = item.role == Role::Caption ? caption : entry;
        if (!item.left.isEmpty())
            leftWidth_ = std::max(leftWidth_, metrics.horizontalAdvance(item.left));
        if (!item.right.isEmpty())
            rightWidth_ = std::max(rightWidth_, metrics.horizontalAdvance(item.right));
    }
    leftWidth_ = std::ceil(leftWidth_) + points(ColumnGapPoints);
    // Without any right-hand text this stays 0 and the middle column gets the room.
    if (rightWidth_ > 0) rightWidth_ = std::ceil(rightWidth_) + points(ColumnGapPoints);
    // At least 1, so that wrapping always has a positive width to work with.
    const qreal textWidth = std::max<qreal>(1, width_ - leftWidth_ - rightWidth_);

    int page = 0;
    qreal y = top;
    for (Item& item : items_) {
        const QFontMetricsF metrics(font(item.role), &device_);
        const qreal inner = item.whole() ? width_ : textWidth;
        // Word wrap cannot break a single word, so one wider than the space switches the item to
        // breaking anywhere.
        item.wrap =
            widestWord(metrics, item.text) > inner ? Qt::TextWrapAnywhere : Qt::TextWordWrap;
        qreal height = metrics.height();
        if (metrics.horizontalAdvance(item.text) > inner)
            height = metrics.boundingRect(QRectF(0, 0, inner, 1e9), item.wrap, item.text).height();
        height *= 1.15;
        if (item.role == Role::Heading) y += points(GapPoints);
        // A heading keeps its first entry with it.
        const qreal keep = item.role == Role::Heading ? height + metrics.height() * 2.5 : height;
        // An item already at the top of a page stays there even if it is too tall, so no empty
        // page is produced.
        if (y + keep > bottom && y > 0) {
            ++page;
            y = 0;
        }
        item.page = page;
        item.top = y;
        item.height = height;
        y += height;
    }
    lastPage_ = page;
    bottom_ = y;
}

// Entry leaves the switch for the final return, so every path yields a font.
const QFont& AuditFrontLayout::font(Role role) const {
    switch (role) {
        case Role::Heading:
            return headingFont_;
        case Role::Caption:
            return captionFont_;
        case Role::Entry:
            break;
    }
    return entryFont_;
}

void AuditFrontLayout::add(Role role, const QString& left, const QString& text,
                           const QString& right) {
    // The zeros are the page, top, height and wrap mode, which the constructor's placing loop
    // fills in later.
    items_.push_back({role, 0, 0, 0, left, text, right, 0});
}

// One header a line: its Z range, its lines joined, its ΑΦΜ; only when it changed at all.
void AuditFrontLayout::headersItems(const AuditReport& report) {
    const std::vector<HeaderPeriod> history = auditHeaderHistory(report);
    // A single period means the header never changed, so the section is left out, heading
    // included.
    if (history.size() < 2) return;
    add(Role::Heading, {}, auditHeadersHeading());
    const std::vector<QString> captions = auditHeadersCaptions();
    add(Role::Caption, captions[0], captions[1], captions[2]);
    for (const HeaderPeriod& period : history)
        add(Role::Entry, headerRangeText(period), headerOneLine(period), headerTaxNumber(period));
}

// Every finding under the caption of its kind, the kinds in their order.
void AuditFrontLayout::findingsItems(const AuditReport& report) {
    add(Role::Heading, {}, auditFindingsHeading());
    const std::vector<Finding> findings = auditFindings(report);
    // The heading is already added, so an empty result still shows a line saying so.
    if (findings.empty()) {
        add(Role::Entry, {}, auditNoFindingsText());
        return;
    }
    // The counts are read by position in AllFindingKinds, so both must keep the same order.
    const std::vector<int> counts = findingCounts(findings);
    for (std::size_t k = 0; k < AllFindingKinds.size(); ++k) {
        if (counts[k] == 0) continue;
        add(Role::Caption, {}, auditFindingGroupCaption(AllFindingKinds[k], counts[k]));
        // Scanning the whole list for each kind keeps the findings of a group in their original
        // order.
        for (const Finding& finding : findings)
            if (finding.kind == AllFindingKinds[k])
                add(Role::Entry, QStringLiteral("Ζ %1").arg(finding.z), finding.text);
    }
}

}  // namespace korvalen
