// Files dragged from a file manager onto the dialogs' path fields and the
// Join list: taken as the chooser's confirmed choice is, or refused whole.

#include "checksum/ChecksumDlg.h"
#include "compare/CompareDlg.h"
#include "join/JoinDlg.h"
#include "split/SplitDlg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/UiSupport.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>

#include <filesystem>

using namespace testing_support;

namespace {

// The tests start from the same folder: one whole file, three numbered parts and an empty
// subfolder, so a drop can name a file, a folder or several parts that are really there.
class DropTest : public UiTest {
protected:
    void SetUp() override
    {
        for (const char* name : {"movie.avi", "movie.avi.0010", "movie.avi.0002", "movie.avi.0001"})
            WriteFile(dir / name, name);
        // Serves both as the folder an output field takes and as the wrong kind of thing for a
        // field that wants a file.
        std::filesystem::create_directory(dir / "out");
    }

    // Joining a name with / gives a string, so the tests can compare it with a field's text or
    // build it into a longer one.
    TempDir dir;
};

// What a file manager offers for the paths: file URLs, and the paths as text.
std::unique_ptr<QMimeData> Files(const std::vector<std::string>& paths)
{
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    QStringList text;
    for (const std::string& path : paths) {
        urls << QUrl::fromLocalFile(QString::fromStdString(path));
        text << QString::fromStdString(path);
    }
    // The URLs and the text are kept as two formats side by side: setting the text does not
    // replace the URLs.
    data->setUrls(urls);
    data->setText(text.join('\n'));
    return data;
}

// The same text as Files() gives for one path, but with no URL beside it, so a control that takes
// paths from plain text is found out.
std::unique_ptr<QMimeData> Text(const std::string& text)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(text));
    return data;
}

// Takes the address as it is given, where Files() makes local file URLs only, so an address on
// another host can be offered.
std::unique_ptr<QMimeData> Url(const std::string& url)
{
    auto data = std::make_unique<QMimeData>();
    data->setUrls({QUrl(QString::fromStdString(url))});
    return data;
}

// What the control answered at each step of DragOnto(). The initial values are what a drag that
// never comes to the drop leaves: not dropped, no action.
struct Drag {
    bool entered = false;
    bool moved = false;
    bool dropped = false;
    Qt::DropAction action = Qt::IgnoreAction;
};

// Drags the data onto the middle of the control as a file manager does,
// offering a move or a copy, and drops it there if the control lets it.
Drag DragOnto(QWidget* control, const QMimeData& data)
{
    Drag drag;
    // What is dropped on a list lands on the area that shows its items.
    auto* area = qobject_cast<QAbstractScrollArea*>(control);
    QWidget* target = area != nullptr ? area->viewport() : control;
    const QPoint at = target->rect().center();
    // A move is on offer too, so that a copy in the result is not merely the only action there
    // was.
    const Qt::DropActions offered = Qt::MoveAction | Qt::CopyAction;
    // sendEvent() returns once the event is handled, so the events can live on the stack and their
    // answers be read right after.
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    drag.entered = enter.isAccepted();
    // Sent even after a refused enter, so that both answers are recorded; the one to the move
    // alone decides whether a drop follows.
    QDragMoveEvent move(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    drag.moved = move.isAccepted();
    if (!drag.moved) {
        // A refused drag ends with a leave, as a real one does, so the control is not left in the
        // middle of a drag.
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(target, &leave);
        return drag;
    }
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    drag.dropped = drop.isAccepted();
    // Read only after the drop is handled, since the control may set another action than the one
    // proposed, and the source of the drag acts on the one set.
    drag.action = drop.dropAction();
    return drag;
}

// Everything the person sees of a dialog's controls.
std::vector<std::string> Looks(const CDialog& dialog)
{
    // One line per control, such as: 7 enabled shown "text", or for a list of two items: 7 enabled
    // shown [a] [b]. Two looks are equal only if state and contents agree throughout.
    std::vector<std::string> looks;
    for (const auto& [id, widget] : dialog.GetWindow()->items) {
        // Asked relative to the window, so a control counts as shown by its own state, whether or
        // not the window itself is on the screen.
        std::string look = std::to_string(id) + (widget->isEnabled() ? " enabled" : " disabled")
            + (widget->isVisibleTo(widget->window()) ? " shown" : " hidden");
        if (auto* list = qobject_cast<QListWidget*>(widget))
            for (int row = 0; row < list->count(); ++row)
                look += " [" + list->item(row)->text().toStdString() + "]";
        else
            look += " \"" + dialog.GetDlgItemText(id) + "\"";
        looks.push_back(look);
    }
    return looks;
}

} // namespace

// Each case runs twice, on a new dialog each time: first through the browse button and its
// chooser, then as a drop on the field. Both must leave the dialog looking the same, so the
// chooser's way is the measure for the drop.
TEST_F(DropTest, ADropIsTakenAsTheChoosersConfirmedChoice)
{
    const std::string file = dir / "movie.avi";
    const std::vector<std::string> parts{dir / "movie.avi.0010", dir / "movie.avi.0002", dir / "movie.avi.0001"};
    // The field takes the drop, and the browse button opens the chooser for the same paths. The
    // join list has no taken text, as its items are compared through Looks(). The controls in
    // enabledBefore are switched on by hand, since the case skips the step that would enable them.
    const struct {
        const char* label;
        std::unique_ptr<CDialog> (*make)();
        int field;
        int browse;
        std::vector<std::string> paths;
        std::string taken;
        std::vector<int> enabledBefore;
    } kCases[] = {
        {"split input", Make<CSplitDlg>, IDC_SPLIT_INPUT_FILE, IDC_SPLIT_BROWSE_INPUT, {file}, file, {}},
        {"split output folder", Make<CSplitDlg>, IDC_SPLIT_OUTPUT_DIR, IDC_SPLIT_BROWSE_OUTPUT, {dir / "out"},
         dir / "out/", {IDC_SPLIT_OUTPUT_DIR, IDC_SPLIT_BROWSE_OUTPUT}},
        {"join list", Make<CJoinDlg>, IDC_JOIN_SOURCES, IDC_JOIN_SELECT_FILES, parts, {}, {}},
        {"join destination", Make<CJoinDlg>, IDC_JOIN_DESTINATION, IDC_JOIN_DST_FILE, {file}, file,
         {IDC_JOIN_DST_FILE}},
        {"compare first", Make<CCompareDlg>, IDC_COMPARE_FIRST_FILE, IDC_COMPARE_BROWSE_FIRST, {file}, file, {}},
        {"compare second", Make<CCompareDlg>, IDC_COMPARE_SECOND_FILE, IDC_COMPARE_BROWSE_SECOND, {file}, file,
         {IDC_COMPARE_BROWSE_SECOND}},
        {"checksum", Make<CChecksumDlg>, IDC_CHECKSUM_FILE, IDC_CHECKSUM_BROWSE, {file}, file, {}},
        {"checksum of several", Make<CChecksumDlg>, IDC_CHECKSUM_FILE, IDC_CHECKSUM_BROWSE, {file, parts[2]},
         "2 files: " + file + ", " + parts[2], {}},
        {"checksum expected", Make<CChecksumDlg>, IDC_CHECKSUM_EXPECTED, IDC_CHECKSUM_BROWSE_EXPECTED, {file}, file, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> looks[2];
        // The flag is also the index into looks: 0 for the chooser, 1 for the drop.
        for (const bool dropped : {false, true}) {
            const std::unique_ptr<CDialog> dialog = c.make();
            ASSERT_TRUE(dialog->Create());
            for (const int id : c.enabledBefore)
                dialog->EnableDlgItem(id, true);
            // A digest beside the file is another file's once a new one is taken.
            if (auto* digest = Control<QPlainTextEdit>(*dialog, IDC_CHECKSUM_DIGEST))
                digest->setPlainText("0123456789ABCDEF0123456789ABCDEF");
            // Recorded after the controls are enabled and the digest is filled in, so that this
            // preparation does not count as a change.
            const std::vector<std::string> before = Looks(*dialog);
            if (dropped) {
                const Drag drag = DragOnto(Control(*dialog, c.field), *Files(c.paths));
                EXPECT_TRUE(drag.entered && drag.moved && drag.dropped);
                EXPECT_EQ(drag.action, Qt::CopyAction) << "a move would have the file manager remove the files";
            } else {
                // Arranged before the click, because the chooser opens and is answered while the
                // click is still being handled.
                ChooseSoon(c.paths);
                ClickButton(*dialog, c.browse);
            }
            looks[dropped] = Looks(*dialog);
            // Without this, a choice and a drop that both did nothing would pass the comparison of
            // the two looks.
            EXPECT_NE(looks[dropped], before);
            if (!c.taken.empty()) {
                EXPECT_EQ(dialog->GetDlgItemText(c.field), c.taken);
            }
            // Only the checksum dialog has this control; for the others the lookup gives null and
            // the check is passed over.
            if (auto* digest = Control<QPlainTextEdit>(*dialog, IDC_CHECKSUM_DIGEST)) {
                EXPECT_EQ(digest->toPlainText(), "");
            }
            dialog->EndDialog(IDCANCEL);
        }
        EXPECT_EQ(looks[true], looks[false]);
    }
}

TEST_F(DropTest, DroppedPartsAreAppendedInTheOrderOfTheirNumbers)
{
    CJoinDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // An item already in the list shows that the parts go behind it: it stays first, neither
    // replaced nor sorted in among them.
    dialog.AddString(IDC_JOIN_SOURCES, dir / "movie.avi");
    // Dropped as 10, 1, 2 and expected as 1, 2, 10, so keeping the order of the drop would fail.
    EXPECT_TRUE(DragOnto(Control(dialog, IDC_JOIN_SOURCES),
                         *Files({dir / "movie.avi.0010", dir / "movie.avi.0001", dir / "movie.avi.0002"}))
                    .dropped);
    std::vector<std::string> items;
    for (int i = 0; i < dialog.GetCount(IDC_JOIN_SOURCES); ++i)
        items.push_back(dialog.GetLBText(IDC_JOIN_SOURCES, i));
    EXPECT_EQ(items, (std::vector<std::string>{dir / "movie.avi", dir / "movie.avi.0001", dir / "movie.avi.0002",
                                               dir / "movie.avi.0010"}));
    dialog.EndDialog(IDCANCEL);
}

TEST_F(DropTest, ChecksumTakesFilesAndFoldersDroppedTogether)
{
    CChecksumDlg dialog;
    ASSERT_TRUE(dialog.Create());
    // A path alone stands in the field as it is; several are counted and listed behind the count.
    // Both cases use one dialog, so the second also shows that a new drop replaces what the field
    // held.
    const struct {
        const char* label;
        std::vector<std::string> paths;
        std::string taken;
    } kCases[] = {
        {"a folder alone", {dir / "out"}, dir / "out"},
        {"a file and a folder", {dir / "movie.avi", dir / "out"},
         "2 files and folders: " + (dir / "movie.avi") + ", " + (dir / "out")},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const Drag drag = DragOnto(Control(dialog, IDC_CHECKSUM_FILE), *Files(c.paths));
        EXPECT_TRUE(drag.dropped);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_CHECKSUM_FILE), c.taken);
        EXPECT_TRUE(dialog.IsDlgItemEnabled(IDC_CHECKSUM_START));
    }
    dialog.EndDialog(IDCANCEL);
}

TEST_F(DropTest, AnythingElseIsRefusedBeforeItIsDropped)
{
    const std::string file = dir / "movie.avi";
    const std::string missing = dir / "missing";
    // Each case breaks one condition and keeps the rest in order. Where a good path stands beside
    // a wrong one, as the part beside the folder, the whole drop must be refused and the good path
    // not taken alone.
    const struct {
        const char* label;
        std::unique_ptr<CDialog> (*make)();
        int field;
        std::function<std::unique_ptr<QMimeData>()> data;
    } kCases[] = {
        {"a path as text", Make<CSplitDlg>, IDC_SPLIT_INPUT_FILE, [&] { return Text(file); }},
        {"a folder where a file is wanted", Make<CSplitDlg>, IDC_SPLIT_INPUT_FILE, [&] { return Files({dir / "out"}); }},
        {"a file where a folder is wanted", Make<CSplitDlg>, IDC_SPLIT_OUTPUT_DIR, [&] { return Files({file}); }},
        {"a remote address", Make<CChecksumDlg>, IDC_CHECKSUM_FILE, [] { return Url("https://quorvane.example/a"); }},
        {"a file that is not there", Make<CChecksumDlg>, IDC_CHECKSUM_FILE, [&] { return Files({missing}); }},
        {"two files onto one field", Make<CCompareDlg>, IDC_COMPARE_FIRST_FILE,
         [&] { return Files({file, dir / "movie.avi.0001"}); }},
        {"a folder among the files", Make<CJoinDlg>, IDC_JOIN_SOURCES,
         [&] { return Files({dir / "movie.avi.0001", dir / "out"}); }},
        {"a path as text onto the list", Make<CJoinDlg>, IDC_JOIN_SOURCES, [&] { return Text(file); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<CDialog> dialog = c.make();
        ASSERT_TRUE(dialog->Create());
        // A field that is still disabled could refuse anything; enabled, it can refuse only for
        // what the data holds.
        dialog->EnableDlgItem(c.field, true);
        const std::vector<std::string> before = Looks(*dialog);
        // The data is made here and lives until the end of this statement, which covers the whole
        // drag.
        const Drag drag = DragOnto(Control(*dialog, c.field), *c.data());
        EXPECT_FALSE(drag.entered);
        EXPECT_FALSE(drag.moved);
        EXPECT_FALSE(drag.dropped);
        // A refusal must leave no trace: no text, no item and no control switched on or off.
        EXPECT_EQ(Looks(*dialog), before);
        dialog->EndDialog(IDCANCEL);
    }
}

TEST_F(DropTest, ANameThatIsNotUtf8IsTakenAsTheFileManagerSentIt)
{
    // Latin-1, as an old archive or a USB stick has it; beside it the name
    // its text shows, with U+FFFD for the stray byte.
    const std::string file = dir / "M\xFCller.txt";
    WriteFile(file, "Mueller");
    // A dialog that passed the name through text would not fail but quietly take this file, which
    // exists; only the comparison with the exact bytes tells the two apart.
    WriteFile(dir / "M\uFFFDller.txt", "another file");
    // Encoded from the bytes, so 0xFC travels as %FC. Files() would not do here: turning the path
    // into a QString already replaces that byte with U+FFFD. The slashes are left as they are to
    // keep the path's parts.
    const QUrl url = QUrl::fromEncoded("file://" + QByteArray::fromStdString(file).toPercentEncoding("/"));
    auto data = std::make_unique<QMimeData>();
    data->setUrls({url});
    const struct {
        const char* label;
        std::unique_ptr<CDialog> (*make)();
        int control;
    } kCases[] = {
        {"checksum's field", Make<CChecksumDlg>, IDC_CHECKSUM_FILE},
        {"join's list", Make<CJoinDlg>, IDC_JOIN_SOURCES},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.label);
        const std::unique_ptr<CDialog> dialog = c.make();
        ASSERT_TRUE(dialog->Create());
        EXPECT_TRUE(DragOnto(Control(*dialog, c.control), *data).dropped);
        // The list and the field are read by different calls, but both must give back the bytes of
        // the name and not the text they show.
        if (c.control == IDC_JOIN_SOURCES) {
            ASSERT_EQ(dialog->GetCount(c.control), 1);
            EXPECT_EQ(dialog->GetLBText(c.control, 0), file);
        } else {
            EXPECT_EQ(dialog->GetDlgItemText(c.control), file);
        }
    }
}
