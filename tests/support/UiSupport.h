// Helpers for driving the program's real windows on the offscreen platform.
#pragma once

#include "platform/Dialog.h"
#include "platform/qt/DialogWindow.h"
#include "tests/support/TestSupport.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

struct SeenBox {
    std::string text;
    std::string caption;
    QMessageBox::Icon icon;
    bool hasCancel;
    bool operator==(const SeenBox&) const = default;
};

void PrintTo(const SeenBox& box, std::ostream* out);

// A box with the information icon and OK alone, as every result and complaint is shown.
SeenBox InfoBox(const std::string& text, const std::string& caption);

// The control of a dialog with that id.
template <typename T = QWidget>
T* Control(const CDialog& dialog, int id)
{
    return dialog.GetWindow() ? dialog.GetWindow()->findChild<T*>(QString::number(id)) : nullptr;
}

// Makes a dialog of that class, for tables of cases over several dialogs.
template <typename Dialog>
std::unique_ptr<CDialog> Make()
{
    return std::make_unique<Dialog>();
}

void Click(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Clicks the middle of the widget through its window, as a person does: a
// window that a modal one blocks does not get the click.
void ClickThroughWindow(QWidget* widget);
// Clicks a dialog's push button by id.
void ClickButton(const CDialog& dialog, int id);

// Waits for a visible message box (with that text, if one is given), answers
// it with button and says what it showed.
SeenBox AnswerBox(QMessageBox::StandardButton button, const std::string& text = {});
// The same from inside the event loop that a box about to be shown on this
// thread runs: answers arrive in seen.
void AnswerSoon(QMessageBox::StandardButton button, std::vector<SeenBox>& seen);

// Runs act on the file or folder chooser that the next click opens.
void OnChooserSoon(std::function<void(QFileDialog*)> act);
// Chooses the paths in the file or folder chooser that the next click opens;
// several paths must share one folder.
void ChooseSoon(const std::vector<std::string>& paths);
// Cancels the chooser that the next click opens.
void CancelChooserSoon();

// Runs act once, when the widget is next shown, inside the handler that shows
// it. For the Cancel button that is while the job's worker waits for its
// start message to be handled, so act runs at a known point of the job.
void RunWhenShown(QWidget* widget, std::function<void()> act);

// Runs events until done() holds; false after the timeout.
bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000);

std::vector<QWidget*> VisibleTopLevels();
// The visible window with that title, if there is one.
QWidget* FindTopLevel(const QString& title);
// A visible message box (with that text, if one is given), if there is one.
QMessageBox* VisibleBox(const std::string& text = {});

// Checks that a test leaves no window behind.
class UiTest : public ::testing::Test {
protected:
    void TearDown() override;
};

// One dialog, shown without a modal loop, and a folder for its files.
template <typename Dialog>
class DialogTest : public UiTest {
protected:
    void SetUp() override { ASSERT_TRUE(dialog.Create()); }

    void TearDown() override
    {
        m_dialog.reset();
        UiTest::TearDown();
    }

    // Puts a new dialog, as it opens, in place of the one the test had: each
    // row of a table of cases starts from there, whatever the rows before did.
    void Renew()
    {
        m_dialog.emplace();
        ASSERT_TRUE(dialog.Create());
    }

    TempDir dir;

private:
    std::optional<Dialog> m_dialog{std::in_place};

protected:
    // The same object throughout: Renew makes the new dialog where the old one was.
    Dialog& dialog = *m_dialog;
};

// The questions a split and a join ask, as their boxes show them.
SeenBox SplitQuestion(int pieces);
SeenBox JoinQuestion(int count, unsigned long long total);

} // namespace testing_support
