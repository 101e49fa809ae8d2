/*
 * Parses the guide once, line by line, into three results: the Markdown to show, the marked places
 * and the message patterns of the table rows. For a marked table row, the cell after the mark is
 * cut into quotes, and each quote into the pieces between its ellipses. rowForMessage later
 * searches a message's lines for those pieces and returns the name of the row that covers the most
 * text. Nothing changes after construction, so lookups can come in any order.
 */
#include "ui/GuideText.h"

#include <QRegularExpression>
#include <utility>

namespace korvalen {

namespace {

const QRegularExpression& markPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"re(<a id="([^"]+)"></a>)re"));
    return pattern;
}

const QRegularExpression& lineBreakPattern() {
    static const QRegularExpression pattern(QStringLiteral(R"(<br\s*/?>)"));
    return pattern;
}

// The cell that starts at `from` in a table line: up to the next `|` that is not escaped.
QString cellFrom(const QString& line, qsizetype from) {
    // The loop reads the character before a bar, so from must be above 0; the constructor passes
    // the end of a mark. In «A\|B» | x the cell ends at the second bar.
    qsizetype end = from;
    while (end < line.size() &&
           !(line[end] == QLatin1Char('|') && line[end - 1] != QLatin1Char('\\')))
        ++end;
    return line.mid(from, end - from);
}

int headingLevelOf(const QString& line) {
    int level = 0;
    while (level < line.size() && line[level] == QLatin1Char('#')) ++level;
    return level;
}

// `piece` without what surrounds its words: the brackets and the colon around a reason the
// program leaves out when the reason is empty.
QString wordsOf(const QString& piece) {
    qsizetype from = 0, to = piece.size();
    while (from < to && !piece[from].isLetterOrNumber()) ++from;
    // A final full stop counts as text and stays. A piece such as " (disk full): " becomes "disk
    // full", and one of punctuation alone becomes empty.
    while (to > from && !piece[to - 1].isLetterOrNumber() && piece[to - 1] != QLatin1Char('.'))
        --to;
    return piece.mid(from, to - from);
}

// The part of `line` that the pieces cover, or -1 when they do not all appear in order.
int coveredLength(const QStringList& pieces, const QString& line) {
    int covered = 0;
    // Each search starts behind the previous hit, which keeps the order and counts no character
    // twice: the pieces "File" and "not found" cover 4 + 9 = 13 characters of "File a.txt not
    // found".
    qsizetype from = 0;
    for (const QString& piece : pieces) {
        const QString wanted = wordsOf(piece);
        if (wanted.isEmpty()) continue;
        const qsizetype at = line.indexOf(wanted, from);
        if (at < 0) return -1;
        from = at + wanted.size();
        covered += int(wanted.size());
    }
    return covered;
}

}  // namespace

QStringList guillemetQuotes(const QString& text) {
    QStringList quotes;
    int depth = 0;
    QString current;
    for (const QChar c : text) {
        if (c == QChar(0x00AB)) {
            // Only the outermost marks are dropped: «a «b» c» gives a «b» c, and a quote that is
            // never closed gives nothing.
            if (depth++ == 0) continue;
        } else if (c == QChar(0x00BB) && depth > 0) {
            if (--depth == 0) {
                quotes << current;
                current.clear();
                continue;
            }
        }
        if (depth > 0) current += c;
    }
    return quotes;
}

QString plainMarkdownText(const QString& text) {
    static const QRegularExpression link(QStringLiteral(R"(\[([^\]]*)\]\([^)]*\))"));
    QString plain = text;
    plain.replace(link, QStringLiteral("\\1"));
    plain.remove(QStringLiteral("**"));
    plain.remove(QLatin1Char('`'));
    plain.replace(QStringLiteral("\\|"), QStringLiteral("|"));
    plain.replace(QStringLiteral("\\*"), QStringLiteral("*"));
    plain.replace(lineBreakPattern(), QStringLiteral(" "));
    return plain.simplified();
}

GuideText::GuideText(const QString& markdown) {
    QStringList shown;
    for (QString line : markdown.split(QLatin1Char('\n'))) {
        const bool tableLine = line.trimmed().startsWith(QLatin1Char('|'));
        const int headingLevel = headingLevelOf(line);
        for (auto match = markPattern().globalMatch(line); match.hasNext();) {
            const QRegularExpressionMatch mark = match.next();
            const qsizetype after = mark.capturedEnd();
            if (tableLine) {
                const QString cell = cellFrom(line, after);
                places_.push_back(
                    {mark.captured(1), PlaceKind::TableRow, plainMarkdownText(cell), 0});
                MessageRow row{mark.captured(1), {}};
                for (const QString& quote : guillemetQuotes(cell))
                    row.lines.push_back(quote.split(QChar(0x2026)));
                // A marked row without quotes is still a place to link to, but can match no
                // message.
                if (!row.lines.isEmpty()) rows_.push_back(row);
            } else if (headingLevel > 0) {
                places_.push_back({mark.captured(1), PlaceKind::Heading,
                                   plainMarkdownText(line.mid(after)), headingLevel});
            }
        }
        // The marks go only now, since the offsets taken above refer to the line with them in it.
        line.remove(markPattern());
        if (tableLine) line.replace(lineBreakPattern(), QStringLiteral(" "));
        shown << line;
    }
    display_ = shown.join(QLatin1Char('\n'));
}

QString GuideText::rowForMessage(const QString& message) const {
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n"));
    const QStringList lines = message.split(lineEnd, Qt::SkipEmptyParts);
    QString best;
    std::pair<int, int> bestScore{0, 0};  // the text covered, then the lines
    for (const MessageRow& row : rows_) {
        // Each line of the row fits a line of its own of the message, in the message's order.
        int covered = 0;
        // next is not set back within a row, so no message line serves two of the row's lines;
        // message lines that do not fit are passed over.
        qsizetype next = 0;
        bool fits = true;
        for (const QStringList& pieces : row.lines) {
            int lineCovered = -1;
            while (next < lines.size() && lineCovered < 0)
                lineCovered = coveredLength(pieces, lines[next++]);
            if (lineCovered < 0) {
                fits = false;
                break;
            }
            covered += lineCovered;
        }
        const std::pair<int, int> score{covered, int(row.lines.size())};
        // The covered test keeps out a row whose pieces are all empty, which would score (0, 1)
        // and beat (0, 0). Pairs compare by text first, so (20, 1) beats (13, 2); on a full tie
        // the earlier row stays.
        if (fits && covered > 0 && score > bestScore) {
            best = row.name;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace korvalen
