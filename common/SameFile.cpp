/*
 * Tells whether two names lead to one file, and finds the first such pair in a list. sameFile asks
 * the system first, which also catches hard links, and compares resolved paths when a stat fails
 * or off Unix.
 */
#include "common/SameFile.h"

#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace korvalen {

namespace {

// Where a path leads: links followed, also a link to a file not made yet, and the folder of a
// new file resolved.
QString resolvedPath(const QString& fileName) {
    QFileInfo info(fileName);
    // The limit of 40 hops ends a loop of links, whose members never count as existing.
    for (int hops = 0; hops < 40 && info.isSymLink() && !info.exists(); ++hops)
        info = QFileInfo(info.symLinkTarget());
    if (info.exists()) return info.canonicalFilePath();
    // canonicalFilePath is empty for what does not exist, so the folder is resolved and the name
    // put back.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : folder + u'/' + info.fileName();
}

}  // namespace

bool sameFile(const QString& one, const QString& other) {
#ifdef Q_OS_UNIX
    struct stat first {};
    struct stat second {};
    if (::stat(QFile::encodeName(one).constData(), &first) == 0 &&
        ::stat(QFile::encodeName(other).constData(), &second) == 0)
        return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
#endif
    return resolvedPath(one) == resolvedPath(other);
}

std::optional<SameFilePair> firstSameFile(const std::vector<std::pair<QString, QString>>& files) {
    // Pairs run (0,1), (0,2), (1,2), so the earliest first member wins.
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            if (files[i].second.isEmpty() || files[j].second.isEmpty()) continue;
            if (sameFile(files[i].second, files[j].second))
                return SameFilePair{files[i].first, files[j].first, files[j].second};
        }
    return std::nullopt;
}

}  // namespace korvalen
