#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace korvalen {

// The user guide's Markdown as the help window needs it. The guide marks the places it links to
// with `<a id="NAME"></a>` at the start of a heading or of a row of the messages table; Qt's
// Markdown reader drops inline HTML, so the window finds those places again by the text that
// follows the mark. A row's first cell is the message as shown: one «…» quote per line of the
// message, `…` inside a quote where the program puts a name, a number or a reason.
class GuideText {
  public:
    enum class PlaceKind { Heading, TableRow };

    // A place a link or a message can lead to.
    struct Place {
        QString name;      // the NAME of its mark
        PlaceKind kind;    // where the mark stands
        QString text;      // the plain text that follows the mark, up to the cell's or line's end
        int headingLevel;  // 1 to 6 for a heading, 0 for a row
    };

    // A row of the messages table: its mark and the message's lines, each cut at its `…`.
    struct MessageRow {
        QString name;
        QList<QStringList> lines;
    };

    explicit GuideText(const QString& markdown);

    // The Markdown to show: the marks taken out, a row's `<br>` between a message's lines made a
    // space (a table cell in Qt's Markdown holds one paragraph).
    const QString& displayMarkdown() const { return display_; }
    const QList<Place>& places() const { return places_; }
    const QList<MessageRow>& messageRows() const { return rows_; }

    // The mark of the row that describes `message` (lines split at CR LF or LF), or empty. A row
    // fits when each of its lines fits a line of its own of the message, in order (a line fits
    // when its pieces appear in it in order); of the rows that fit, the one whose pieces cover
    // the most text wins, then the one of more lines: so a row that quotes a whole two-line
    // message wins over the row of its first line alone.
    QString rowForMessage(const QString& message) const;

  private:
    QString display_;
    QList<Place> places_;
    QList<MessageRow> rows_;
};

// The texts between balanced «» at the outer level of `text`, in order.
QStringList guillemetQuotes(const QString& text);

// `text` without Markdown's inline marks (`**`, `*`, backticks), links reduced to their words.
QString plainMarkdownText(const QString& text);

}  // namespace korvalen
