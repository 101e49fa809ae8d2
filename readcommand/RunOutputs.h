#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

#include "common/StagedOutputs.h"
#include "readcommand/ReadCommand.h"

namespace korvalen {

// korvalen-read's outputs as one set: the image and the export files, each made whole beside
// its destination first, and standard output when no --out names a file. Every failure is told
// on `messages`, one line.
class RunOutputs {
  public:
    RunOutputs(std::FILE* messages, std::FILE* exportStream)
        : messages_(messages), exportStream_(exportStream) {}

    // The files taken before the read, so that one that cannot be written is found out before a
    // long read; the image first: it is the evidence, handed over first.
    bool addImage(const QString& fileName) { return add(fileName, imageFile_, imageIndex_); }
    bool addExport(const QString& fileName) { return add(fileName, exportFile_, exportIndex_); }
    bool keepsImage() const { return imageIndex_ >= 0; }

    bool stageImage(const QByteArray& bytes) { return stage(imageIndex_, imageFile_, bytes); }
    bool stageExport(const QByteArray& bytes) { return stage(exportIndex_, exportFile_, bytes); }

    // Standard output takes the export as it comes, like a device, before the files move in.
    // Done, or WriteFailed with what was and was not replaced.
    ReadExitCode handOver(const QByteArray& exportBytes);
    // Something was handed over: a stop no longer undoes the run.
    bool committed() const { return committed_; }

  private:
    bool add(const QString& fileName, QString& file, int& index);
    bool stage(int index, const QString& fileName, const QByteArray& bytes);

    std::FILE* messages_;
    std::FILE* exportStream_;
    StagedOutputs outputs_;
    int count_ = 0;
    int imageIndex_ = -1;
    int exportIndex_ = -1;
    QString imageFile_;
    QString exportFile_;
    bool committed_ = false;
};

}  // namespace korvalen
