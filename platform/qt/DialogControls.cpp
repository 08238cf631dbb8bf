#include "platform/Dialog.h"

#include "platform/qt/DialogWindow.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

// Takes off one colon at most: "Size::" becomes "Size:".
QString FieldName(const std::string& label)
{
    QString name = QString::fromStdString(label).trimmed();
    if (name.endsWith(u':') || name.endsWith(u'\uFF1A'))
        name.chop(1);
    // Trimmed again for a space that stood before the colon: "Name :" becomes "Name".
    return name.trimmed();
}

namespace {

// The bytes a field or a list item was given, kept behind the text it shows:
// a path that is not UTF-8 shows stray bytes as U+FFFD, and that text names
// another file, or none.
constexpr char kGivenBytes[] = "partwrightGivenBytes";
constexpr int kGivenBytesRole = Qt::UserRole;

// What a control was given, while it still shows what that gave; else its text.
std::string GivenOrShown(const QVariant& given, const QString& shown)
{
    // The bytes "a\xFF" show as "a" and U+FFFD; while the control shows just that, the original
    // bytes are returned. Once the user edits the text the comparison fails and the new text
    // counts. A control never given bytes has a null variant and also answers with its text.
    const QByteArray bytes = given.toByteArray();
    return !given.isNull() && QString::fromUtf8(bytes) == shown ? bytes.toStdString() : shown.toStdString();
}

} // namespace

std::string CDialog::GetDlgItemText(int id) const
{
    QWidget* item = Find<QWidget>(id);
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        return GivenOrShown(edit->property(kGivenBytes), edit->text());
    if (auto* lines = qobject_cast<QPlainTextEdit*>(item))
        return lines->toPlainText().toStdString();
    if (auto* label = qobject_cast<QLabel*>(item))
        return label->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(item))
        return button->text().toStdString();
    if (auto* combo = qobject_cast<QComboBox*>(item))
        return combo->currentText().toStdString();
    return {};
}

void CDialog::SetDlgItemText(int id, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    QWidget* item = Find<QWidget>(id);
    if (auto* edit = qobject_cast<QLineEdit*>(item)) {
        edit->setProperty(kGivenBytes, QByteArray::fromStdString(text));
        if (edit->text() != value)
            edit->setText(value);
    } else if (auto* lines = qobject_cast<QPlainTextEdit*>(item)) {
        if (lines->toPlainText() != value)
            lines->setPlainText(value);
    } else if (auto* label = qobject_cast<QLabel*>(item)) {
        label->setText(value);
        // The field it names is named anew.
        if (QWidget* field = label->buddy())
            field->setAccessibleName(FieldName(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(item))
        button->setText(value);
}

void CDialog::ShowDlgItem(int id, bool show)
{
    if (QWidget* item = Find<QWidget>(id))
        item->setVisible(show);
}

bool CDialog::IsDlgItemVisible(int id) const
{
    QWidget* item = Find<QWidget>(id);
    // Asks whether the item would show once the window does, so the answer is right before the
    // window is first shown.
    return item != nullptr && item->isVisibleTo(m_window);
}

void CDialog::EnableDlgItem(int id, bool enable)
{
    if (QWidget* item = Find<QWidget>(id))
        item->setEnabled(enable);
}

bool CDialog::IsDlgItemEnabled(int id) const
{
    QWidget* item = Find<QWidget>(id);
    // Also false while a parent, such as the window itself, is disabled, whatever EnableDlgItem
    // last set.
    return item != nullptr && item->isEnabled();
}

bool CDialog::IsDlgButtonChecked(int id) const
{
    const auto* box = Find<QCheckBox>(id);
    return box != nullptr && box->isChecked();
}

void CDialog::CheckDlgButton(int id, bool check)
{
    if (auto* box = Find<QCheckBox>(id))
        box->setChecked(check);
}

void CDialog::SetDlgItemFont(int id, const CFont& font)
{
    QWidget* item = Find<QWidget>(id);
    if (item == nullptr)
        return;
    QFont qfont(QString::fromStdString(font.m_face));
    qfont.setStyleHint(QFont::SansSerif);
    // The weight is passed on unscaled, so m_nWeight must be on the toolkit's own scale.
    qfont.setWeight(static_cast<QFont::Weight>(font.m_nWeight));
    qfont.setUnderline(font.m_bUnderline);
    // The largest face whose character cell fits the requested height.
    int pixels = font.m_nHeight;
    // Starts at the requested height, which must be positive, and shrinks by one pixel at a time.
    // For a height of 16, a face measuring 19 at 16 pixels, 17 at 15 and 16 at 14 ends at 14.
    // Shrinking stops at 2 pixels even if the cell is still too tall.
    do {
        qfont.setPixelSize(pixels);
    } while (QFontMetrics(qfont).height() > font.m_nHeight && --pixels > 1);
    item->setFont(qfont);
}

void CDialog::SetDlgItemLink(int id)
{
    auto* label = Find<QLabel>(id);
    if (label == nullptr)
        return;
    // Marked before the query below, which makes an interface itself if there was none.
    label->setProperty(kLinkProperty, true);
    // An interface made before the mark would go on telling a plain static.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(label))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

void CDialog::SetFocusDlgItem(int id)
{
    if (QWidget* item = Find<QWidget>(id))
        item->setFocus(Qt::OtherFocusReason);
}

int CDialog::GetFocusDlgItem() const
{
    // The window's own focus widget, not the application's, so there is an answer even while
    // another window is active.
    const QWidget* focus = m_window != nullptr ? m_window->focusWidget() : nullptr;
    if (focus == nullptr)
        return 0;
    // A control may be made of several widgets, one of which takes the focus.
    for (const auto& [id, item] : m_window->items)
        if (item == focus || item->isAncestorOf(focus))
            return id;
    return 0;
}

int CDialog::GetFirstTabDlgItem() const
{
    if (m_window == nullptr)
        return 0;
    // The focus chain is a ring through the window, so coming back to the window means every
    // widget was tried.
    for (QWidget* widget = m_window->nextInFocusChain(); widget != m_window; widget = widget->nextInFocusChain()) {
        // Tests the Tab bit alone, as policies combine several. Visibility is relative to the
        // window so that this works before it is shown.
        if ((widget->focusPolicy() & Qt::TabFocus) == 0 || !widget->isEnabled() || !widget->isVisibleTo(m_window))
            continue;
        for (const auto& [id, item] : m_window->items)
            if (item == widget || item->isAncestorOf(widget))
                return id;
    }
    return 0;
}

CRect CDialog::GetDlgItemRect(int id) const
{
    QWidget* item = Find<QWidget>(id);
    if (item == nullptr)
        return {};
    const QRect r = item->geometry();
    // Right and bottom lie one past the last pixel: left 10 and width 50 give 60, where
    // QRect::right() would say 59.
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CDialog::SetProgressPos(int id, int position)
{
    if (auto* bar = Find<QProgressBar>(id))
        bar->setValue(position);
}

// Text already longer is cut at once. The kept bytes then no longer match the display, so
// GetDlgItemText returns the shortened text.
void CDialog::LimitText(int id, int characters)
{
    if (auto* edit = Find<QLineEdit>(id))
        edit->setMaxLength(characters);
}

void CDialog::SetEditSel(int id, int start, int end)
{
    // Qt wants a length, not an end: 2 and 5 select three characters from position 2.
    if (auto* edit = Find<QLineEdit>(id))
        edit->setSelection(start, end - start);
}

void CDialog::ResetContent(int id)
{
    if (auto* combo = Find<QComboBox>(id))
        combo->clear();
    else if (auto* list = Find<QListWidget>(id))
        list->clear();
}

int CDialog::AddString(int id, const std::string& text)
{
    return InsertString(id, GetCount(id), text);
}

// The index is returned as passed in, so it should lie between 0 and the current count. Only list
// items keep their bytes; a combo entry is read back from its text.
int CDialog::InsertString(int id, int index, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (auto* combo = Find<QComboBox>(id)) {
        combo->insertItem(index, value);
        return index;
    }
    if (auto* list = Find<QListWidget>(id)) {
        auto* item = new QListWidgetItem(value);
        item->setData(kGivenBytesRole, QByteArray::fromStdString(text));
        // The list owns the item from here on.
        list->insertItem(index, item);
        return index;
    }
    return -1;
}

// takeItem gives the item up to the caller, hence the delete; for an index out of range it returns
// null, which delete accepts.
void CDialog::DeleteString(int id, int index)
{
    if (auto* combo = Find<QComboBox>(id))
        combo->removeItem(index);
    else if (auto* list = Find<QListWidget>(id))
        delete list->takeItem(index);
}

int CDialog::GetCount(int id) const
{
    if (auto* combo = Find<QComboBox>(id))
        return combo->count();
    if (auto* list = Find<QListWidget>(id))
        return list->count();
    return 0;
}

std::string CDialog::GetLBText(int id, int index) const
{
    if (auto* combo = Find<QComboBox>(id))
        return combo->itemText(index).toStdString();
    if (auto* list = Find<QListWidget>(id))
        if (QListWidgetItem* item = list->item(index))
            return GivenOrShown(item->data(kGivenBytesRole), item->text());
    return {};
}

int CDialog::GetCurSel(int id) const
{
    if (auto* combo = Find<QComboBox>(id))
        return combo->currentIndex();
    if (auto* list = Find<QListWidget>(id)) {
        // Reads the selection, not the current row, because a row can be current without being
        // selected, as ListBox makes it for a moment in its key handling.
        const QList<QListWidgetItem*> selected = list->selectedItems();
        return selected.isEmpty() ? -1 : list->row(selected.first());
    }
    return -1;
}

void CDialog::SetCurSel(int id, int index)
{
    if (auto* combo = Find<QComboBox>(id))
        combo->setCurrentIndex(index);
    else if (auto* list = Find<QListWidget>(id)) {
        // A negative index means no selection, which GetCurSel reports as -1.
        if (index < 0)
            list->clearSelection();
        list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    }
}

void CDialog::UpdateWindow()
{
    // Paints what has changed, and only that, now rather than later.
    if (m_window != nullptr)
        QCoreApplication::sendPostedEvents(m_window, QEvent::UpdateRequest);
}

void CDialog::InvalidateDlgItem(int id)
{
    QWidget* item = Find<QWidget>(id);
    if (item == nullptr)
        return;
    if (m_ctlColor) {
        // Starts from the item's own palette so that only the text color changes. When m_ctlColor
        // gives no color, the window's palette replaces it and an earlier color goes away.
        QPalette palette = item->palette();
        if (const std::optional<CColor> color = m_ctlColor(id))
            palette.setColor(QPalette::WindowText, QColor(color->red, color->green, color->blue));
        else
            palette = m_window->palette();
        item->setPalette(palette);
    }
    // Only schedules the paint; call UpdateWindow to have it done before returning to the event
    // loop.
    item->update();
}

void CDialog::AppendSystemMenuItem(UINT command, const std::string& text)
{
    // Entries keep the order of the calls; without a window the entry is dropped.
    if (m_window != nullptr)
        m_window->systemMenu.emplace_back(command, QString::fromStdString(text));
}
