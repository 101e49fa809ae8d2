#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace korvalen {

// What the save dialog proposes: the export's name (the fixed-width file's, which other programs
// look for) and the dated name, without suffix, for the CSV and the image.
struct SaveProposal {
    QString exportName;
    QString datedName;
};

// Runs the save dialog from `initialDirectory` proposing `proposal`; empty when cancelled.
// Replacing a file that exists asks first.
using SaveDialogRunner = std::function<QString(QWidget* parent, const QString& initialDirectory,
                                               const SaveProposal& proposal)>;
// Runs an open dialog titled `title` from `initialDirectory` with the file types `filters`; empty
// when cancelled.
using OpenDialogRunner =
    std::function<QString(QWidget* parent, const QString& title, const QString& initialDirectory,
                          const QStringList& filters)>;
// Asks `text` with «Ναι» and «Όχι»; true for «Ναι».
using QuestionRunner = std::function<bool(QWidget* parent, const QString& text)>;

QString runSaveDialog(QWidget* parent, const QString& initialDirectory,
                      const SaveProposal& proposal);
QString runOpenDialog(QWidget* parent, const QString& title, const QString& initialDirectory,
                      const QStringList& filters);
bool runQuestionDialog(QWidget* parent, const QString& text);

}  // namespace korvalen
