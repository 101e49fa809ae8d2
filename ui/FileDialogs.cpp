/*
 * Runs the modal dialogs for choosing a file to save or open and for a yes-or-no question, and
 * hands back a path or an answer. Saving has three stages: the dialog proposes a name that follows
 * the file type, the chosen name gets the suffix of that type, and a name changed that way is
 * checked against existing files again. An empty string stands for cancelling, a refused
 * replacement included.
 */
#include "ui/FileDialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "ui/WindowTexts.h"

namespace korvalen {

namespace {

// `chosen` with the suffix the file type says; the file type decides the contents only through
// the name.
QString withSuffixOfType(const QString& chosen, const QString& type) {
    // completeBaseName drops only what follows the last dot: with the spreadsheet type selected, a
    // chosen z.10.txt that the name test rejects becomes z.10.csv in the same folder.
    const QFileInfo file(chosen);
    if (type == spreadsheetFileType() && !isSpreadsheetFileName(chosen))
        return file.dir().filePath(file.completeBaseName() + QStringLiteral(".csv"));
    if (type == imageFileType() && !isImageFileName(chosen))
        return file.dir().filePath(file.completeBaseName() + QStringLiteral(".image"));
    return chosen;
}

// The name the dialog proposes for the file type `type`.
QString proposedName(const SaveProposal& proposal, const QString& type) {
    if (type == spreadsheetFileType()) return proposal.datedName + QStringLiteral(".csv");
    if (type == imageFileType()) return proposal.datedName + QStringLiteral(".image");
    return proposal.exportName;
}

}  // namespace

QString runSaveDialog(QWidget* parent, const QString& initialDirectory,
                      const SaveProposal& proposal) {
    QFileDialog dialog(parent, saveDialogTitle());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(initialDirectory);
    dialog.setNameFilters({fixedWidthFileType(), spreadsheetFileType(), imageFileType()});
    dialog.selectNameFilter(fixedWidthFileType());
    dialog.selectFile(proposal.exportName);
    // Another file type proposes its own name, unless the user typed one of their own.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, &proposal, shown = proposal.exportName](const QString& type) mutable {
            const QStringList selected = dialog.selectedFiles();
            // shown holds the name proposed last; a file name that differs from it was typed or
            // picked by the user and stays.
            if (!selected.isEmpty() && QFileInfo(selected.first()).fileName() != shown) return;
            shown = proposedName(proposal, type);
            dialog.selectFile(shown);
        });
    if (dialog.exec() != QDialog::Accepted) return {};
    const QString chosen = dialog.selectedFiles().value(0);
    if (chosen.isEmpty()) return {};
    // A suffix added after the dialog's own overwrite question would replace a file unasked.
    const QString named = withSuffixOfType(chosen, dialog.selectedNameFilter());
    // The dialog has asked only about chosen; when the suffix left that name unchanged, asking
    // here would repeat the question.
    if (named != chosen && QFileInfo::exists(named) &&
        !runQuestionDialog(parent, QStringLiteral("Το %1 υπάρχει ήδη.\nΝα αντικατασταθεί;")
                                       .arg(QFileInfo(named).fileName())))
        return {};
    return named;
}

QString runOpenDialog(QWidget* parent, const QString& title, const QString& initialDirectory,
                      const QStringList& filters) {
    QFileDialog dialog(parent, title);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDirectory(initialDirectory);
    dialog.setNameFilters(filters);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

// No is the default button, so pressing Enter at once answers false.
bool runQuestionDialog(QWidget* parent, const QString& text) {
    return QMessageBox::question(parent, saveDialogTitle(), text,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace korvalen
