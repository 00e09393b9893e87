// IFileDialog: the open and save-as dialogs on Qt's file dialog, or the modal driver's
// answer when a test has installed one.
#include "ui/file_dialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "qt_application.h"
#include "ui/modal_driver.h"
#include "ui/window.h"

namespace {

// "*.KBK" also matches "home.kbk": Linux file names keep their case, and so the
// pattern is given in both.
QStringList filtersFor(const QString& pattern)
{
    QStringList filters{pattern};
    // A pattern already in lower case stays single, so "*.kbk" is not listed twice.
    if (pattern.toLower() != pattern) filters << pattern.toLower();
    return filters;
}

// A save-as dialog that asks the program's own question about an existing file, in
// place of Qt's offer to replace it.
class SaveDialog : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const QString& title, const QString& question)
        : QFileDialog(parent, title), question_(question)
    {
        if (!question_.isEmpty()) setOption(QFileDialog::DontConfirmOverwrite);
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!question_.isEmpty() && acceptMode() == QFileDialog::AcceptSave && !files.isEmpty()) {
            const QFileInfo chosen(files.first());
            if (chosen.exists() && !chosen.isDir() &&
                QMessageBox::question(
                    this, windowTitle(),
                    chosen.fileName() + QStringLiteral(" already exists.\n") + question_,
                    QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                return;  // back to the dialog, as after No to Qt's own question
        }
        QFileDialog::accept();
    }

private:
    QString question_;
};

}  // namespace

IFileDialog::IFileDialog(IWindow*, IWindow* owner, const Settings& settings, const Style&)
{
    kobel::ui::ensureQtApplication();
    if (owner == IWindow::desktopWindow()) owner = nullptr;
    if (kobel::ui::terminationRequested()) return;  // the program ends: as by Cancel
    if (IModalDriver* driver = IModalSeam::driver()) {
        IFileDialogRecord record;
        record.owner = owner ? owner->handle() : IWindowHandle();
        record.title = settings.title().str();
        record.fileName = settings.fileName().str();
        record.saveAs = settings.isSaveAsDialog();
        record.existingFileQuestion = settings.existingFileQuestion().str();
        if (std::optional<std::string> chosen = driver->answerFileDialog(record)) {
            ok_ = true;
            chosen_ = IString(*chosen);
        }
        return;
    }
    SaveDialog dialog(owner ? owner->widget() : nullptr,
                      QString::fromLocal8Bit(settings.title().c_str()),
                      QString::fromLocal8Bit(settings.existingFileQuestion().c_str()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setAcceptMode(settings.isSaveAsDialog() ? QFileDialog::AcceptSave
                                                   : QFileDialog::AcceptOpen);
    dialog.setFileMode(settings.isSaveAsDialog() ? QFileDialog::AnyFile
                                                 : QFileDialog::ExistingFile);
    QFileInfo start(QString::fromLocal8Bit(settings.fileName().c_str()));
    QString pattern = start.fileName();
    if (!start.path().isEmpty() && start.path() != QLatin1String("."))
        dialog.setDirectory(start.path());
    if (pattern.contains(QLatin1Char('*')) || pattern.contains(QLatin1Char('?')))
        dialog.setNameFilter(filtersFor(pattern).join(QLatin1Char(' ')));
    else if (!pattern.isEmpty())
        dialog.selectFile(pattern);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        ok_ = true;
        chosen_ = IString(
            QDir::toNativeSeparators(dialog.selectedFiles().first()).toLocal8Bit().toStdString());
    }
}

IString IFileDialog::fileName(unsigned long index) const
{
    // One file at most is chosen, so an index above 0 yields an empty string.
    return index == 0 ? chosen_ : IString();
}
