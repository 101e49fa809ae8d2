#pragma once

#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace korvalen {

// True when the two names lead to one file: the same device and inode when both exist, else the
// same path once links (also to a file not made yet) and the folder are resolved.
bool sameFile(const QString& one, const QString& other);

// Two of several named files that are one.
struct SameFilePair {
    QString first;   // the name of the first of the two
    QString second;  // the name of the second
    QString fileName;  // the second's file as given
};

// The first two of `files` (name, file; an empty file is none) that lead to one file.
std::optional<SameFilePair> firstSameFile(const std::vector<std::pair<QString, QString>>& files);

}  // namespace korvalen
