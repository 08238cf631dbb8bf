// Every dialog as its template lays it out, in the stand-in face and at the
// screen scalings a desktop uses (the test runs once per QT_SCALE_FACTOR):
// no text cut, each label on the line of the field it names.

#include "app/AboutDlg.h"
#include "app/PartwrightDlg.h"
#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "join/JoinDlg.h"
#include "platform/qt/DialogTemplate.h"
#include "split/SplitDlg.h"
#include "tests/support/UiSupport.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cstdlib>
#include <filesystem>

using namespace testing_support;

namespace {

class LayoutTest : public UiTest {};

// Each template id is paired with the dialog built from it. EveryTextFitsItsControl sets the two
// side by side, control by control, so both halves of a row have to change together.
constexpr struct {
    int templateId;
    std::unique_ptr<CDialog> (*make)();
} kDialogs[] = {
    {IDD_PARTWRIGHT_DIALOG, Make<CPartwrightDlg>}, {IDD_ABOUTBOX, Make<CAboutDlg>},
    {IDD_SPLIT, Make<CSplitDlg>},                  {IDD_JOIN, Make<CJoinDlg>},
    {IDD_COMPARE, Make<CCompareDlg>},              {IDD_CHECKSUM, Make<CChecksumDlg>},
};

// The controls of a dialog in the order of its template.
std::vector<QWidget*> Controls(const CDialog& dialog)
{
    std::vector<QWidget*> controls;
    // children() lists in the order of creation, which is what lets a caller match index i with
    // the template's control i. Children that are windows of their own are left out, as they have
    // no place in the template.
    for (QObject* child : dialog.GetWindow()->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            controls.push_back(widget);
    return controls;
}

// Says what of the control's text does not fit its place; empty when all does.
std::string Cut(QWidget* widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    const QRect inside = widget->contentsRect();
    // Compares pixel widths: a text of 48 pixels in a room of 40 gives a message with both
    // numbers, one of exactly 40 gives an empty string.
    auto tooWide = [&](const QString& text, int room) {
        return metrics.horizontalAdvance(text) > room ? "\"" + text.toStdString() + "\" needs "
                + std::to_string(metrics.horizontalAdvance(text)) + " of " + std::to_string(room) + " pixels"
                                                      : std::string();
    };
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty())
            return {};
        // A wrapped label is judged by the height its text takes at the present width; the checks
        // below are for a single line.
        if (label->wordWrap())
            return label->heightForWidth(inside.width()) > inside.height() ? "wrapped text is cut" : "";
        if (metrics.height() > inside.height())
            return "text is cut at the bottom";
        return tooWide(label->text(), inside.width());
    }
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
        // The style keeps this margin free between text and frame, so it is taken off the room
        // before the text is measured.
        const int margin = widget->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
        if (metrics.height() > inside.height() - margin)
            return "text is cut at the bottom";
        return tooWide(button->text(), inside.width() - margin);
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return tooWide(group->title(), inside.width());
    if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        // initFrom fills in only what every widget has, such as rectangle and state; frame is set
        // by hand so that the style leaves room for it when it places the edit field.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = true;
        const QRect field =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        // Every item is measured, not only the current one, since any of them may come to show in
        // the field. The first that does not fit is reported.
        for (int item = 0; item < combo->count(); ++item)
            if (std::string cut = tooWide(combo->itemText(item), field.width()); !cut.empty())
                return cut;
        return combo->minimumSizeHint().height() > combo->height() ? "items are cut at the bottom" : "";
    }
    // A line edit scrolls a long text, so only its height is checked.
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->minimumSizeHint().height() > edit->height() ? "text is cut at the bottom" : "";
    return {};
}

// Where the middle of the text line of a label or a field is, in the dialog.
int TextMiddle(QWidget* widget)
{
    const QRect inside = widget->contentsRect();
    const int line = widget->fontMetrics().height();
    int top = inside.top() + (inside.height() - line) / 2;
    if (auto* label = qobject_cast<QLabel*>(widget); label && (label->alignment() & Qt::AlignTop))
        top = inside.top();
    return widget->y() + top + line / 2;
}

// True when the vertical spans overlap by at least a pixel. A widget at 10 with height 12 ends at
// 22; one starting at 22 only touches it and is on another row.
bool SameRow(const QWidget* a, const QWidget* b)
{
    return a->y() < b->y() + b->height() && b->y() < a->y() + a->height();
}

} // namespace

TEST_F(LayoutTest, EveryTextFitsItsControl)
{
    for (const auto& d : kDialogs) {
        const std::unique_ptr<CDialog> dialog = d.make();
        ASSERT_TRUE(dialog->Create());
        SCOPED_TRACE(dialog->GetWindow()->windowTitle().toStdString());
        // The widest text the progress row shows.
        if (dialog->GetWindow()->Item(IDC_PERCENT) != nullptr)
            dialog->SetDlgItemText(IDC_PERCENT, "100%");
        const std::optional<DialogTemplate> layout = LoadDialogTemplate(d.templateId);
        ASSERT_TRUE(layout);
        const std::vector<QWidget*> controls = Controls(*dialog);
        // Checked before the loop, which uses one index for both lists.
        ASSERT_EQ(controls.size(), layout->controls.size());
        const QRect window = dialog->GetWindow()->rect();
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const DialogControl& control = layout->controls[i];
            EXPECT_EQ(Cut(controls[i]), "") << "control " << control.id << " \"" << control.text << "\"";
            EXPECT_TRUE(window.contains(controls[i]->geometry()))
                << "control " << control.id << " \"" << control.text << "\" leaves the dialog";
        }
        dialog->EndDialog(IDCANCEL);
    }
}

TEST_F(LayoutTest, LabelsAreOnTheLineOfTheFieldsTheyName)
{
    // Counted because a loop that skipped every label would pass without comparing anything.
    int pairs = 0;
    for (const auto& d : kDialogs) {
        const std::unique_ptr<CDialog> dialog = d.make();
        ASSERT_TRUE(dialog->Create());
        SCOPED_TRACE(dialog->GetWindow()->windowTitle().toStdString());
        for (QWidget* widget : Controls(*dialog)) {
            auto* label = qobject_cast<QLabel*>(widget);
            QWidget* field = label != nullptr ? label->buddy() : nullptr;
            // A label placed above its field has no line in common with it and is passed over.
            if (field == nullptr || !SameRow(label, field))
                continue;
            ++pairs;
            EXPECT_NEAR(TextMiddle(label), TextMiddle(field), 1) << label->text().toStdString();
        }
        dialog->EndDialog(IDCANCEL);
    }
    // Split four, Compare two, Checksum four.
    EXPECT_EQ(pairs, 10);
}

TEST_F(LayoutTest, TheHubsCopyrightAndLinkShareTheirMiddle)
{
    CPartwrightDlg hub;
    ASSERT_TRUE(hub.Create());
    QLabel* copyright = nullptr;
    for (QWidget* widget : Controls(hub))
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->text().toStdString() == MakerText("copyright"))
            copyright = label;
    ASSERT_NE(copyright, nullptr);
    auto* link = Control<QLabel>(hub, IDC_LINK);
    // Measured on the text and not on the label, whose box may be wider: a label at 20 with 100
    // pixels of text has its middle at 70.
    const int textMiddle = copyright->x() + copyright->fontMetrics().horizontalAdvance(copyright->text()) / 2;
    const int linkMiddle = link->geometry().center().x();
    EXPECT_NEAR(textMiddle, linkMiddle, copyright->fontMetrics().averageCharWidth());
    hub.EndDialog(IDCANCEL);
}

// Writes the pictures of the hub and the Split dialog that the README shows,
// into the folder PARTWRIGHT_SCREENSHOTS names, at the scaling the test runs with.
TEST_F(LayoutTest, DISABLED_Screenshots)
{
    // Google Test passes over a DISABLED_ test unless disabled ones are asked for, so an ordinary
    // run never needs this folder.
    const char* folder = std::getenv("PARTWRIGHT_SCREENSHOTS");
    ASSERT_NE(folder, nullptr);
    const std::string suffix = qEnvironmentVariable("QT_SCALE_FACTOR") == "2" ? "@2x.png" : ".png";
    const struct {
        std::string name;
        std::unique_ptr<CDialog> (*make)();
    } kPictures[] = {{"hub", Make<CPartwrightDlg>}, {"split", Make<CSplitDlg>}};
    for (const auto& [name, make] : kPictures) {
        const std::unique_ptr<CDialog> dialog = make();
        ASSERT_TRUE(dialog->Create());
        const std::string path = (std::filesystem::path(folder) / (name + suffix)).string();
        EXPECT_TRUE(dialog->GetWindow()->grab().save(QString::fromStdString(path))) << path;
        dialog->EndDialog(IDCANCEL);
    }
}
