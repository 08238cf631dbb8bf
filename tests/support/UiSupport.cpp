/*
 * Drives Qt windows from a test with simulated mouse clicks, and reports what goes wrong as
 * GoogleTest failures. A modal box or chooser blocks the call that opens it, so the helpers ending
 * in Soon are called first: they queue a zero timer that fires inside the dialog's own event loop,
 * waits for the window to appear and then acts on it. UiTest::TearDown closes each test by
 * checking that no top-level widget remains.
 */
#include "tests/support/UiSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

namespace testing_support {

void PrintTo(const SeenBox& box, std::ostream* out)
{
    *out << "{\"" << box.text << "\", \"" << box.caption << "\", icon " << box.icon
         << (box.hasCancel ? ", OK/Cancel}" : ", OK}");
}

SeenBox InfoBox(const std::string& text, const std::string& caption)
{
    return {text, caption, QMessageBox::Information, false};
}

namespace {

// A job's question as a box shows it: no icon, OK and Cancel.
SeenBox Question(const ScriptedBoxes::Box& box)
{
    return {box.text, box.caption, QMessageBox::NoIcon, true};
}

} // namespace

SeenBox SplitQuestion(int pieces)
{
    return Question(SplitConfirmation(pieces));
}

SeenBox JoinQuestion(int count, unsigned long long total)
{
    return Question(JoinConfirmation(count, total));
}

void Click(QWidget* widget, Qt::KeyboardModifiers modifiers)
{
    // A failed assertion returns from this function only; the calling test goes on.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, modifiers);
}

void ClickThroughWindow(QWidget* widget)
{
    ASSERT_NE(widget, nullptr);
    QWidget* window = widget->window();
    // The click goes to the native window, so Qt itself picks the widget under that point, and one
    // lying on top would get it. For a 100 by 40 child at (20, 30) the centre is (49, 19), which
    // maps to (69, 49). The window must have been created natively, or it has no handle.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

void ClickButton(const CDialog& dialog, int id)
{
    Click(Control<QAbstractButton>(dialog, id));
}

QWidget* FindTopLevel(const QString& title)
{
    for (QWidget* widget : VisibleTopLevels())
        if (widget->windowTitle() == title)
            return widget;
    return nullptr;
}

QMessageBox* VisibleBox(const std::string& text)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget);
            box && box->isVisible() && (text.empty() || box->text().toStdString() == text))
            return box;
    return nullptr;
}

namespace {

SeenBox Answer(QMessageBox* box, QMessageBox::StandardButton button)
{
    // Read before the click, which can close the box and end its life.
    SeenBox seen{box->text().toStdString(), box->windowTitle().toStdString(), box->icon(),
                 box->button(QMessageBox::Cancel) != nullptr};
    QAbstractButton* target = box->button(button);
    EXPECT_NE(target, nullptr) << "the box has no such button: " << seen.text;
    if (target != nullptr)
        QTest::mouseClick(target, Qt::LeftButton);
    return seen;
}

} // namespace

SeenBox AnswerBox(QMessageBox::StandardButton button, const std::string& text)
{
    QMessageBox* box = nullptr;
    // The condition also stores the box it finds, so the pointer is fresh when Answer uses it.
    const bool shown = WaitFor([&] { return (box = VisibleBox(text)) != nullptr; });
    EXPECT_TRUE(shown) << "no message box was shown " << text;
    if (!shown)
        return {};
    return Answer(box, button);
}

void AnswerSoon(QMessageBox::StandardButton button, std::vector<SeenBox>& seen)
{
    // seen is held by reference and must live until the timer has run.
    QTimer::singleShot(0, [button, &seen] { seen.push_back(AnswerBox(button)); });
}

void OnChooserSoon(std::function<void(QFileDialog*)> act)
{
    QTimer::singleShot(0, [act = std::move(act)] {
        QFileDialog* chooser = nullptr;
        const bool shown = WaitFor([&] {
            for (QWidget* widget : VisibleTopLevels())
                if ((chooser = qobject_cast<QFileDialog*>(widget)) != nullptr)
                    return true;
            return false;
        });
        EXPECT_TRUE(shown) << "no chooser was shown";
        if (shown)
            act(chooser);
    });
}

void ChooseSoon(const std::vector<std::string>& paths)
{
    OnChooserSoon([paths](QFileDialog* chooser) {
        // paths needs at least one entry. With several, the folder of the first is used for all:
        // /t/a and /t/b become folder /t and the text "a" "b".
        if (paths.size() == 1) {
            chooser->selectFile(QString::fromStdString(paths.front()));
        } else {
            // Several names are typed as the chooser takes them: each in quotes.
            chooser->setDirectory(QFileInfo(QString::fromStdString(paths.front())).absolutePath());
            QStringList names;
            for (const std::string& path : paths)
                names << '"' + QFileInfo(QString::fromStdString(path)).fileName() + '"';
            chooser->selectFile(names.join(' '));
        }
        // Through QDialog: the chooser's own accept() is not public.
        static_cast<QDialog*>(chooser)->accept();
    });
}

void CancelChooserSoon()
{
    OnChooserSoon([](QFileDialog* chooser) { chooser->reject(); });
}

namespace {

// Runs an action once, at the widget's next show event. Being a child of the widget, it is
// destroyed with it even if that show never comes.
class ShowWatcher : public QObject {
public:
    ShowWatcher(QWidget* widget, std::function<void()> act) : QObject(widget), m_act(std::move(act))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && m_act) {
            // The filter and the stored action are cleared first, because the action may show the
            // widget again or run an event loop, and must not be started twice.
            watched->removeEventFilter(this);
            const std::function<void()> act = std::move(m_act);
            m_act = nullptr;
            act();
            // Deletion is put off because this object's own method is still running.
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_act;
};

} // namespace

void RunWhenShown(QWidget* widget, std::function<void()> act)
{
    ASSERT_NE(widget, nullptr);
    new ShowWatcher(widget, std::move(act));
}

bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
    // Events are processed while waiting, so timers fire and windows open; Eventually merely
    // sleeps between tries.
    return QTest::qWaitFor(done, milliseconds);
}

std::vector<QWidget*> VisibleTopLevels()
{
    std::vector<QWidget*> visible;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            visible.push_back(widget);
    return visible;
}

void UiTest::TearDown()
{
    // Widgets given to deleteLater may still await an event loop; without this they would be
    // reported below. Hidden widgets count as well, so closing a window without destroying it is
    // not enough.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* widget : QApplication::topLevelWidgets())
        ADD_FAILURE() << "left behind: " << widget->metaObject()->className() << " \""
                      << widget->windowTitle().toStdString() << "\"";
}

} // namespace testing_support
