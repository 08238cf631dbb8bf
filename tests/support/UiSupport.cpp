#include "tests/support/UiSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>

namespace testing_support {

void PrintTo(const SeenBox& box, std::ostream* out)
{
    *out << "{\"" << box.text << "\", \"" << box.caption << "\", icon " << box.icon
         << (box.hasCancel ? ", OK/Cancel}" : ", OK}");
}

void Click(QWidget* widget, Qt::KeyboardModifiers modifiers)
{
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, modifiers);
}

void ClickButton(const CDialog& dialog, int id)
{
    Click(Control<QAbstractButton>(dialog, id));
}

namespace {

QMessageBox* VisibleBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    return nullptr;
}

SeenBox Answer(QMessageBox* box, QMessageBox::StandardButton button)
{
    SeenBox seen{box->text().toStdString(), box->windowTitle().toStdString(), box->icon(),
                 box->button(QMessageBox::Cancel) != nullptr};
    QAbstractButton* target = box->button(button);
    EXPECT_NE(target, nullptr) << "the box has no such button: " << seen.text;
    if (target != nullptr)
        QTest::mouseClick(target, Qt::LeftButton);
    return seen;
}

} // namespace

SeenBox AnswerBox(QMessageBox::StandardButton button)
{
    QMessageBox* box = nullptr;
    const bool shown = WaitFor([&] { return (box = VisibleBox()) != nullptr; });
    EXPECT_TRUE(shown) << "no message box was shown";
    if (!shown)
        return {};
    return Answer(box, button);
}

void AnswerSoon(QMessageBox::StandardButton button, std::vector<SeenBox>& seen)
{
    QTimer::singleShot(0, [button, &seen] { seen.push_back(AnswerBox(button)); });
}

bool WaitFor(const std::function<bool()>& done, int milliseconds)
{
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* widget : QApplication::topLevelWidgets())
        ADD_FAILURE() << "left behind: " << widget->metaObject()->className() << " \""
                      << widget->windowTitle().toStdString() << "\"";
}

} // namespace testing_support
