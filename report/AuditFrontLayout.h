#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <vector>

#include "readout/AuditReport.h"

class QPaintDevice;

namespace korvalen {

// Where the sections between the title block and the Z table go: the business's headers
// through time («Επικεφαλίδες», when there is more than one header) and the findings
// («Ευρήματα ελέγχου»: every finding grouped by kind with its Z, or «Κανένα εύρημα»). They flow
// from under the title block over as many pages as they need; an entry never straddles a page
// break. Lengths are in the device's pixels, as AuditReportLayout's.
class AuditFrontLayout {
  public:
    enum class Role {
        Heading,  // a section's heading
        Caption,  // a group's caption, or the headers table's captions
        Entry,    // a finding or a header: its Z at the left, its text beside
    };
    // One line (or wrapped lines) of a section: its page and band, the Z column's text and the
    // rest, and how the rest wraps.
    struct Item {
        Role role = Role::Entry;
        // A heading, and a caption without a Z column's text, take the whole width.
        bool whole() const {
            return role == Role::Heading || (role == Role::Caption && left.isEmpty());
        }
        int page = 0;
        qreal top = 0;
        qreal height = 0;
        QString left;
        QString text;
        QString right;  // the headers table's ΑΦΜ
        int wrap = 0;   // Qt::TextFlag for the text
    };

    // The sections of `report` on pages `width` wide whose content ends at `bottom`, starting at
    // `top` of the first page.
    AuditFrontLayout(const AuditReport& report, const QPaintDevice& device, qreal width,
                     qreal bottom, qreal top);

    const std::vector<Item>& items() const { return items_; }
    // The page the sections end on and where: the table starts under them.
    int lastPage() const { return lastPage_; }
    qreal bottom() const { return bottom_; }

    const QFont& font(Role role) const;
    // The columns: the Z's, the text's, and the headers table's ΑΦΜ (0 wide when none).
    qreal leftWidth() const { return leftWidth_; }
    qreal rightWidth() const { return rightWidth_; }
    qreal width() const { return width_; }

  private:
    qreal points(qreal value) const { return value * dpi_ / 72.0; }
    void add(Role role, const QString& left, const QString& text, const QString& right = {});
    void headersItems(const AuditReport& report);
    void findingsItems(const AuditReport& report);

    const QPaintDevice& device_;
    qreal dpi_ = 72;
    qreal width_ = 0;
    QFont headingFont_, captionFont_, entryFont_;
    qreal leftWidth_ = 0;
    qreal rightWidth_ = 0;
    std::vector<Item> items_;
    int lastPage_ = 0;
    qreal bottom_ = 0;
};

}  // namespace korvalen
