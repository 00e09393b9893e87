// With no driver installed the real Qt dialogs run; here a timer plays the user.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

#include "ui/ui.h"

namespace {

// Runs `act` on the modal widget as soon as one is up.
void whenModal(std::function<void(QWidget*)> act)
{
    IWindow::desktopWindow();  // timers need the application, which the layer makes
    // The timer has no parent and deletes itself after its one hit. Call this function before the
    // modal loop starts, since the caller is blocked from then on and only the timer can act.
    auto* timer = new QTimer();
    timer->setInterval(10);
    // The action is captured by value because this function returns long before it runs. Locals
    // that the action itself captures by reference must live until the modal call has returned.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The timer stops before the action runs, since the action may open another modal loop
            // in which the timer would fire again. It is deleted later, not at once, because its
            // own signal is still being delivered.
            timer->stop();
            timer->deleteLater();
            act(modal);
        }
    });
    timer->start();
}

QAbstractButton* buttonLabelled(QMessageBox* box, const QString& label)
{
    // The marker is removed from a copy of the text, so "&Yes" matches "Yes" and the button keeps
    // its mnemonic. With no match the result is null.
    for (QAbstractButton* button : box->buttons())
        if (button->text().remove(QLatin1Char('&')) == label) return button;
    return nullptr;
}

TEST(RealDialogs, MessageBoxShowsTitleTextButtonsAndDefault)
{
    ASSERT_EQ(IModalSeam::driver(), nullptr);
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    // The callback fills these while show() is blocked, and the checks come afterwards, when the
    // box has been answered.
    QString title, text;
    bool defaultIsNo = false, hasYes = false;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        hasYes = buttonLabelled(box, "Yes") != nullptr;
        // MB_DEFBUTTON2 makes the second button the default, which is No in a Yes/No box.
        defaultIsNo =
            static_cast<QAbstractButton*>(box->defaultButton()) == buttonLabelled(box, "No");
        // Yes is clicked although No is the default, so the answer must come from the click and
        // not from the default.
        buttonLabelled(box, "Yes")->click();
    });
    IMessageBox box(&owner);
    IMessageBox::Response answer =
        box.show("Are you sure?", MB_YESNO | MB_DEFBUTTON2 | MB_WARNING | MB_MOVEABLE);
    EXPECT_EQ(answer, IMessageBox::yes);
    EXPECT_EQ(title, QString("Kobel/2"));
    EXPECT_EQ(text, QString("Are you sure?"));
    EXPECT_TRUE(hasYes);
    EXPECT_TRUE(defaultIsNo);
    // Boxes are recorded even when a real one is shown. Only the last entry is compared, as
    // earlier tests in the same process may have added others.
    ASSERT_FALSE(IModalSeam::messageBoxes().empty());
    EXPECT_EQ(IModalSeam::messageBoxes().back().text, "Are you sure?");
}

// Yes and No carry mnemonics, as on the original desktop: N answers No, Y answers Yes.
TEST(RealDialogs, MessageBoxAnswersByMnemonic)
{
    IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 300, 200),
                       IFrameWindow::defaultStyle(), "Kobel/2");
    struct Case {
        Qt::Key key;
        IMessageBox::Response answer;
    } cases[] = {{Qt::Key_N, IMessageBox::no}, {Qt::Key_Y, IMessageBox::yes}};
    for (const Case& c : cases) {
        // The letter is sent without Alt. Since No is the default button, the case with Y also
        // shows that the key picks the button itself.
        whenModal([&](QWidget* modal) { QTest::keyClick(modal, c.key); });
        IMessageBox box(&owner);
        EXPECT_EQ(box.show("Sure?", MB_YESNO | MB_DEFBUTTON2 | MB_WARNING), c.answer);
    }
}

TEST(RealDialogs, ModalFrameRunsUntilItIsClosed)
{
    IFrameWindow dialog(4106, nullptr, nullptr, IRectangle(0, 0, 300, 150),
                        IFrameWindow::defaultStyle(), "Modal");
    bool wasModal = false;
    whenModal([&](QWidget* modal) {
        // The frame is modal only while showModally runs, so this has to be noted inside the
        // callback, before the close that ends the run.
        wasModal = modal == dialog.widget() && dialog.isModal();
        dialog.close();
    });
    dialog.showModally();
    EXPECT_TRUE(wasModal);
    EXPECT_TRUE(dialog.isClosed());
    EXPECT_FALSE(dialog.isModal());
}

TEST(RealDialogs, FileDialogReturnsTheChosenFullPath)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The chosen file need not exist: a save dialog may return a new name, and here nothing
    // creates it.
    QString wanted = dir.filePath("HOME.KBK");
    QString title;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        title = dialog->windowTitle();
        dialog->selectFile(wanted);
        // QFileDialog declares accept as protected, but it is public and virtual in QDialog. The
        // call through the base therefore still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
    });
    IFileDialog::Settings settings;
    // The preset name joins a folder with a pattern. The result must be the path that was
    // selected, not this pattern.
    settings.setTitle("New Checkbook")
        .setSaveAsDialog()
        .setFileName((dir.path() + "/*.KBK").toStdString());
    // The dialog runs inside the constructor, so the timer has to be set up before this line and
    // the outcome can be read right after it.
    IFileDialog fileDialog(IWindow::desktopWindow(), nullptr, settings);
    EXPECT_TRUE(fileDialog.pressedOK());
    EXPECT_EQ(fileDialog.fileName(), IString(wanted.toStdString()));
    EXPECT_EQ(title, QString("New Checkbook"));
}

// A program that appends to an existing file asks its own question, not Qt's offer to
// replace it; No goes back to the dialog, Yes takes the file.
TEST(RealDialogs, SaveDialogAsksTheProgramsQuestionAboutAnExistingFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("OUT.DBF");
    // Opening the file for writing creates it empty, and the temporary object closes it at the end
    // of the statement. The question is asked only because the file exists.
    QFile(existing).open(QIODevice::WriteOnly);
    std::vector<QString> asked;
    // Answers the next question box, once it is the modal widget.
    auto answer = [&asked](const QString& button) {
        // whenModal would not do here: the file dialog is still the modal widget and would be
        // taken at once. This timer passes over everything but a visible message box.
        auto* timer = new QTimer();
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, &asked, button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr || !box->isVisible()) return;
            timer->stop();
            timer->deleteLater();
            asked.push_back(box->text());
            buttonLabelled(box, button)->click();
        });
        timer->start();
    };
    bool stayedOpen = false;
    whenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(existing);
        // The answer is prepared before accept, which does not return until the question box has
        // been closed.
        answer("No");
        static_cast<QDialog*>(dialog)->accept();
        // Read between the two attempts: after No the dialog must still be open, and the second
        // accept closes it.
        stayedOpen = dialog->isVisible();
        answer("Yes");
        static_cast<QDialog*>(dialog)->accept();
    });
    IFileDialog::Settings settings;
    settings.setTitle("Export Checkbook")
        .setSaveAsDialog()
        .setFileName((dir.path() + "/*.DBF").toStdString())
        .setExistingFileQuestion("The rows will be appended to it. Append them?");
    IFileDialog fileDialog(IWindow::desktopWindow(), nullptr, settings);
    EXPECT_TRUE(stayedOpen);
    // The same question is expected twice, once for No and once for Yes, with the file's name
    // given without its folder.
    EXPECT_EQ(asked,
              std::vector<QString>(
                  2, "OUT.DBF already exists.\nThe rows will be appended to it. Append them?"));
    EXPECT_TRUE(fileDialog.pressedOK());
    EXPECT_EQ(fileDialog.fileName(), IString(existing.toStdString()));
}

TEST(RealDialogs, CancelledFileDialogChoosesNothing)
{
    whenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    IFileDialog::Settings settings;
    settings.setTitle("Open Checkbook").setFileName("*.KBK");
    IFileDialog fileDialog(nullptr, nullptr, settings);
    EXPECT_FALSE(fileDialog.pressedOK());
    // After a cancel the name is empty; the pattern set before the dialog ran must not come back
    // as a choice.
    EXPECT_EQ(fileDialog.fileName(), IString());
}

}  // namespace
