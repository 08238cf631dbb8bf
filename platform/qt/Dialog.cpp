#include "platform/qt/Dialog.h"

#include "platform/qt/DialogTemplate.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>
#include <utility>

namespace {

// The up-down control without a buddy: two arrows that report a change of
// position, -1 for up and +1 for down, and leave the number to the dialog.
class SpinArrows : public QWidget {
public:
    explicit SpinArrows(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, -1}, std::pair{Qt::DownArrow, 1}}) {
            auto* button = new QToolButton(this);
            button->setArrowType(arrow);
            button->setAutoRepeat(true);
            button->setFocusPolicy(Qt::NoFocus);
            button->setObjectName(delta < 0 ? "up" : "down");
            button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            QObject::connect(button, &QToolButton::clicked, this, [this, delta = delta] { Report(delta); });
            layout->addWidget(button);
        }
        setFocusPolicy(Qt::ClickFocus);
    }

    std::function<void(int)> onDelta;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Up)
            Report(-1);
        else if (event->key() == Qt::Key_Down)
            Report(1);
        else
            QWidget::keyPressEvent(event);
    }

private:
    void Report(int delta)
    {
        if (onDelta)
            onDelta(delta);
    }
};

QFont DialogFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

unsigned MouseFlags(const QMouseEvent* event)
{
    unsigned flags = 0;
    if (event->buttons() & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (event->buttons() & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (event->buttons() & Qt::MiddleButton)
        flags |= MK_MBUTTON;
    if (event->modifiers() & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (event->modifiers() & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

CPoint PointOf(const QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    return {p.x(), p.y()};
}

// The dialogs now running modally, innermost last: a new one is modal over it.
std::vector<QDialog*> g_modalStack;

} // namespace

class CDialog::Window : public QDialog {
public:
    Window(CDialog* owner, QWidget* parent) : QDialog(parent), m_owner(owner) {}

    QWidget* Item(int id) const
    {
        const auto item = items.find(id);
        return item == items.end() ? nullptr : item->second;
    }

    std::map<int, QWidget*> items;
    std::vector<std::pair<UINT, QString>> systemMenu;

protected:
    void reject() override { m_owner->OnCancel(); }
    void accept() override { m_owner->OnOK(); }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (m_owner->m_mouseMove)
            m_owner->m_mouseMove(MouseFlags(event), PointOf(event));
        QDialog::mouseMoveEvent(event);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton && m_owner->m_lButtonDown)
            m_owner->m_lButtonDown(MouseFlags(event), PointOf(event));
        QDialog::mousePressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (systemMenu.empty()) {
            QDialog::contextMenuEvent(event);
            return;
        }
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const auto& [command, text] : systemMenu) {
            menu->addSeparator();
            menu->addAction(text, this, [this, command = command] {
                if (m_owner->m_sysCommand)
                    m_owner->m_sysCommand(command);
            });
        }
        menu->popup(event->globalPos());
    }

private:
    CDialog* m_owner;
};

template <typename T>
T* CDialog::Find(int id) const
{
    return m_window != nullptr ? qobject_cast<T*>(m_window->Item(id)) : nullptr;
}

void CFont::CreateFont(int nHeight, int nWeight, bool bUnderline, const std::string& face)
{
    m_nHeight = nHeight;
    m_nWeight = nWeight;
    m_bUnderline = bUnderline;
    m_face = face;
}

CDialog::CDialog(int templateId) : m_templateId(templateId) {}

CDialog::~CDialog()
{
    DestroyHandle();
    delete m_window;
}

QDialog* CDialog::GetWindow() const
{
    return m_window;
}

bool CDialog::Build()
{
    const std::optional<DialogTemplate> dialogTemplate = LoadDialogTemplate(m_templateId);
    if (!dialogTemplate)
        return false;
    delete m_window;
    m_window = new Window(this, g_modalStack.empty() ? nullptr : g_modalStack.back());
    m_window->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                             | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    m_window->setWindowTitle(QString::fromStdString(dialogTemplate->caption));
    m_window->setFont(DialogFont());
    m_window->setMouseTracking(true);
    // Modal over the dialog below it only: boxes without an owner stay usable.
    if (m_window->parentWidget() != nullptr)
        m_window->setWindowModality(Qt::WindowModal);

    // Dialog units: a quarter of the font's average width, an eighth of its height.
    const QFontMetrics metrics(m_window->font());
    const auto toPixels = [&](const DialogRect& r) {
        const int cx = metrics.averageCharWidth();
        const int cy = metrics.height();
        return QRect(r.x * cx / 4, r.y * cy / 8, r.width * cx / 4, r.height * cy / 8);
    };
    m_window->setFixedSize(toPixels({0, 0, dialogTemplate->width, dialogTemplate->height}).size());

    // The dialog's default button is the first one the template marks as
    // default; the toolkit would take the last.
    bool defaultTaken = false;
    for (const DialogControl& control : dialogTemplate->controls) {
        QWidget* widget = nullptr;
        const QString text = QString::fromStdString(control.text);
        const int id = control.id;
        switch (control.kind) {
        case DialogControl::Static:
        case DialogControl::Bitmap: {
            auto* label = new QLabel(m_window);
            if (control.kind == DialogControl::Bitmap) {
                label->setPixmap(QPixmap(text));
            } else {
                label->setText(text);
                label->setTextFormat(Qt::PlainText);
                label->setWordWrap(control.Has("wrap"));
            }
            const Qt::Alignment horizontal = control.Has("center") ? Qt::AlignHCenter
                : control.Has("right")                             ? Qt::AlignRight
                                                                   : Qt::AlignLeft;
            label->setAlignment(horizontal | Qt::AlignTop);
            // Moves over a static reach the dialog, as they do over its surface.
            label->setMouseTracking(true);
            widget = label;
            break;
        }
        case DialogControl::GroupBox:
            widget = new QGroupBox(text, m_window);
            break;
        case DialogControl::Edit: {
            auto* edit = new QLineEdit(text, m_window);
            if (control.Has("number"))
                edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
            if (control.Has("center"))
                edit->setAlignment(Qt::AlignCenter);
            edit->setReadOnly(control.Has("readonly"));
            QObject::connect(edit, &QLineEdit::textChanged, m_window, [this, id] {
                if (const auto handler = m_changed.find(id); handler != m_changed.end())
                    handler->second();
            });
            widget = edit;
            break;
        }
        case DialogControl::Button:
        case DialogControl::DefButton: {
            auto* button = new QPushButton(text, m_window);
            if (control.kind == DialogControl::DefButton && !defaultTaken) {
                button->setDefault(true);
                defaultTaken = true;
            }
            QObject::connect(button, &QPushButton::clicked, m_window, [this, id] {
                if (const auto handler = m_clicked.find(id); handler != m_clicked.end())
                    handler->second();
                else if (id == IDOK)
                    OnOK();
                else if (id == IDCANCEL)
                    OnCancel();
            });
            widget = button;
            break;
        }
        case DialogControl::Spin: {
            auto* spin = new SpinArrows(m_window);
            spin->onDelta = [this, id](int delta) {
                if (const auto handler = m_deltaPos.find(id); handler != m_deltaPos.end())
                    handler->second(delta);
            };
            widget = spin;
            break;
        }
        case DialogControl::Combo:
            widget = new QComboBox(m_window);
            break;
        case DialogControl::ListBox: {
            auto* list = new QListWidget(m_window);
            list->setSelectionMode(QAbstractItemView::SingleSelection);
            list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            widget = list;
            break;
        }
        case DialogControl::Progress: {
            auto* bar = new QProgressBar(m_window);
            bar->setRange(0, 100);
            bar->setValue(0);
            bar->setTextVisible(false);
            widget = bar;
            break;
        }
        }
        widget->setObjectName(QString::number(id));
        QRect place = toPixels(control.rect);
        // A combo box's template height includes its drop-down list.
        if (control.kind == DialogControl::Combo)
            place.setHeight(widget->sizeHint().height());
        if (control.kind == DialogControl::Bitmap)
            place.setSize(widget->sizeHint());
        // A one-line static wider than its place in this face grows away
        // from its aligned edge rather than losing letters.
        if (control.kind == DialogControl::Static && !control.Has("wrap")
            && widget->sizeHint().width() > place.width()) {
            const int extra = widget->sizeHint().width() - place.width();
            if (control.Has("right"))
                place.setLeft(place.left() - extra);
            else if (control.Has("center"))
                place.adjust(-extra / 2, 0, extra - extra / 2, 0);
            else
                place.setRight(place.right() + extra);
        }
        widget->setGeometry(place);
        if (!control.Has("tabstop") && widget->focusPolicy() != Qt::NoFocus)
            widget->setFocusPolicy(Qt::ClickFocus);
        widget->setEnabled(!control.Has("disabled"));
        widget->setVisible(!control.Has("hidden"));
        if (id > 0)
            m_window->items[id] = widget;
    }
    CreateHandle();
    return true;
}

bool CDialog::Create()
{
    if (!Build())
        return false;
    const bool focusFirst = OnInitDialog();
    m_window->show();
    if (focusFirst) {
        for (QWidget* widget = m_window->nextInFocusChain(); widget != m_window; widget = widget->nextInFocusChain()) {
            if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && widget->isVisibleTo(m_window)) {
                widget->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    return true;
}

int CDialog::DoModal()
{
    if (!Create())
        return IDCANCEL;
    QPointer<QDialog> window = m_window;
    g_modalStack.push_back(window);
    if (window->isVisible()) {
        QEventLoop loop;
        QObject::connect(window, &QDialog::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    std::erase(g_modalStack, window.data());
    DestroyHandle();
    return window ? window->result() : IDCANCEL;
}

void CDialog::EndDialog(int result)
{
    DestroyHandle();
    if (m_window != nullptr)
        m_window->done(result);
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    if (UpdateData(true))
        EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange&) {}

bool CDialog::UpdateData(bool bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(dx);
    return !dx.m_bFailed;
}

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const auto handler = m_messageMap.find(message);
    return handler == m_messageMap.end() ? 0 : handler->second(wParam, lParam);
}

std::string CDialog::GetDlgItemText(int id) const
{
    QWidget* item = Find<QWidget>(id);
    if (auto* edit = qobject_cast<QLineEdit*>(item))
        return edit->text().toStdString();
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
    if (auto* edit = qobject_cast<QLineEdit*>(item); edit && edit->text() != value)
        edit->setText(value);
    else if (auto* label = qobject_cast<QLabel*>(item))
        label->setText(value);
    else if (auto* button = qobject_cast<QAbstractButton*>(item))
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
    return item != nullptr && item->isEnabled();
}

void CDialog::SetDlgItemFont(int id, const CFont& font)
{
    QWidget* item = Find<QWidget>(id);
    if (item == nullptr)
        return;
    QFont qfont(QString::fromStdString(font.m_face));
    qfont.setStyleHint(QFont::SansSerif);
    qfont.setWeight(static_cast<QFont::Weight>(font.m_nWeight));
    qfont.setUnderline(font.m_bUnderline);
    // The largest face whose character cell fits the requested height.
    int pixels = font.m_nHeight;
    do {
        qfont.setPixelSize(pixels);
    } while (QFontMetrics(qfont).height() > font.m_nHeight && --pixels > 1);
    item->setFont(qfont);
}

void CDialog::SetFocusDlgItem(int id)
{
    if (QWidget* item = Find<QWidget>(id))
        item->setFocus(Qt::OtherFocusReason);
}

CRect CDialog::GetDlgItemRect(int id) const
{
    QWidget* item = Find<QWidget>(id);
    if (item == nullptr)
        return {};
    const QRect r = item->geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CDialog::SetProgressPos(int id, int position)
{
    if (auto* bar = Find<QProgressBar>(id))
        bar->setValue(position);
}

void CDialog::LimitText(int id, int characters)
{
    if (auto* edit = Find<QLineEdit>(id))
        edit->setMaxLength(characters);
}

void CDialog::SetEditSel(int id, int start, int end)
{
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

int CDialog::InsertString(int id, int index, const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (auto* combo = Find<QComboBox>(id)) {
        combo->insertItem(index, value);
        return index;
    }
    if (auto* list = Find<QListWidget>(id)) {
        list->insertItem(index, value);
        return index;
    }
    return -1;
}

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
            return item->text().toStdString();
    return {};
}

int CDialog::GetCurSel(int id) const
{
    if (auto* combo = Find<QComboBox>(id))
        return combo->currentIndex();
    if (auto* list = Find<QListWidget>(id)) {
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
        QPalette palette = item->palette();
        if (const std::optional<CColor> color = m_ctlColor(id))
            palette.setColor(QPalette::WindowText, QColor(color->red, color->green, color->blue));
        else
            palette = m_window->palette();
        item->setPalette(palette);
    }
    item->update();
}

void CDialog::AppendSystemMenuItem(UINT command, const std::string& text)
{
    if (m_window != nullptr)
        m_window->systemMenu.emplace_back(command, QString::fromStdString(text));
}

void CDialog::MapClicked(int id, std::function<void()> handler)
{
    m_clicked[id] = std::move(handler);
}

void CDialog::MapChange(int id, std::function<void()> handler)
{
    m_changed[id] = std::move(handler);
}

void CDialog::MapDeltaPos(int id, std::function<void(int)> handler)
{
    m_deltaPos[id] = std::move(handler);
}

void CDialog::MapMessage(UINT message, std::function<LRESULT(WPARAM, LPARAM)> handler)
{
    m_messageMap[message] = std::move(handler);
}

void CDialog::MapMouseMove(std::function<void(unsigned, CPoint)> handler)
{
    m_mouseMove = std::move(handler);
}

void CDialog::MapLButtonDown(std::function<void(unsigned, CPoint)> handler)
{
    m_lButtonDown = std::move(handler);
}

void CDialog::MapCtlColor(std::function<std::optional<CColor>(int)> handler)
{
    m_ctlColor = std::move(handler);
}

void CDialog::MapSysCommand(std::function<void(UINT)> handler)
{
    m_sysCommand = std::move(handler);
}

namespace {

// The platform's own warnings, with the program's name as caption.
void Warn(CDataExchange& dx, const std::string& text)
{
    dx.m_bFailed = true;
    MessageBox(text, QCoreApplication::applicationName().toStdString(), MB_ICONEXCLAMATION);
}

// The whole text, spaces around it aside, must be an unsigned decimal number.
std::optional<unsigned> ParseUnsigned(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    unsigned value = 0;
    const char* end = text.data() + last + 1;
    const auto [at, error] = std::from_chars(text.data() + first, end, value);
    if (error != std::errc() || at != end)
        return std::nullopt;
    return value;
}

} // namespace

bool DDX_Text(CDataExchange& dx, int id, unsigned& value)
{
    if (dx.m_bFailed)
        return false;
    if (!dx.m_bSaveAndValidate) {
        dx.m_pDlg->SetDlgItemText(id, std::to_string(value));
        return true;
    }
    const std::optional<unsigned> parsed = ParseUnsigned(dx.m_pDlg->GetDlgItemText(id));
    if (!parsed) {
        Warn(dx, "Enter a positive integer.");
        dx.m_pDlg->SetFocusDlgItem(id);
        return false;
    }
    value = *parsed;
    return true;
}

bool DDV_MinMaxUInt(CDataExchange& dx, unsigned value, unsigned minimum, unsigned maximum)
{
    if (dx.m_bFailed)
        return false;
    if (!dx.m_bSaveAndValidate || (value >= minimum && value <= maximum))
        return true;
    Warn(dx, "Enter an integer between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ".");
    return false;
}
