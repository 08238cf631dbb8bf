#include "platform/Dialog.h"

#include "platform/qt/Accessible.h"
#include "platform/qt/DialogTemplate.h"
#include "platform/qt/DialogWindow.h"
#include "platform/qt/DropFilter.h"
#include "platform/qt/TemplateControls.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QEventLoop>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include <optional>

namespace {

QFont DialogFont()
{
    QFont font = QApplication::font();
    font.setPointSize(8);
    return font;
}

// The dialogs now running modally, innermost last: a new one is modal over it.
std::vector<QDialog*> g_modalStack;

} // namespace

// Makes a dialog's window and its controls from its template, and binds the
// controls' notifications to the dialog's message map.
class DialogBuilder {
public:
    DialogBuilder(CDialog& dialog, CDialog::Window& window) : m_dialog(dialog), m_window(window)
    {
        // The average width is that of the 52 letters, as the original platform
        // measures it: the face's own figure counts every glyph it has, and the
        // templates' texts, laid out for letters, would no longer fit or line up.
        const QFontMetricsF metrics(window.font());
        m_charWidth = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
        m_charHeight = metrics.height();
    }

    // Dialog units: a quarter of the font's average width, an eighth of its
    // height. Each edge is rounded on its own, so that controls that meet or
    // keep a margin in the template still do.
    QRect ToPixels(const DialogRect& r) const
    {
        const auto x = [this](int units) { return qRound(units * m_charWidth / 4); };
        const auto y = [this](int units) { return qRound(units * m_charHeight / 8); };
        return QRect(QPoint(x(r.x), y(r.y)), QPoint(x(r.x + r.width) - 1, y(r.y + r.height) - 1));
    }

    QWidget* Make(const DialogControl& control);
    void Place(QWidget* widget, const DialogControl& control) const;
    // Lets the control take the files its dialog maps for it.
    void AcceptDrops(QWidget* widget, const DialogControl& control) const;
    // Names a field after the static or group box that stands last before it
    // in the template, for assistive technology; the label of a field beside
    // it stands on the field's text line.
    void NameField(QWidget* widget, const DialogControl& control);

private:
    QWidget* MakeStatic(const DialogControl& control);
    QWidget* MakeEdit(const DialogControl& control);
    QWidget* MakeButton(const DialogControl& control);
    QWidget* MakeSpin(const DialogControl& control);

    CDialog& m_dialog;
    CDialog::Window& m_window;
    qreal m_charWidth = 0;
    qreal m_charHeight = 0;
    // The dialog's default button is the first one the template marks as
    // default; the toolkit would take the last.
    bool m_defaultTaken = false;
    struct Label {
        std::string text;
        DialogRect rect;
        QLabel* widget = nullptr;
    } m_label;
};

QWidget* DialogBuilder::Make(const DialogControl& control)
{
    switch (control.kind) {
    case DialogControl::Static:
    case DialogControl::Bitmap:
        return MakeStatic(control);
    case DialogControl::GroupBox:
        return new QGroupBox(QString::fromStdString(control.text), &m_window);
    case DialogControl::Edit:
        return MakeEdit(control);
    case DialogControl::Button:
    case DialogControl::DefButton:
        return MakeButton(control);
    case DialogControl::CheckBox:
        return new QCheckBox(QString::fromStdString(control.text), &m_window);
    case DialogControl::Spin:
        return MakeSpin(control);
    case DialogControl::Combo: {
        auto* combo = new ComboBox(&m_window);
        // The person's choice only, as the system's combo box tells it.
        QObject::connect(combo, &QComboBox::activated, &m_window, [&dialog = m_dialog, id = control.id] {
            if (const auto handler = dialog.m_changed.find(id); handler != dialog.m_changed.end())
                handler->second();
        });
        return combo;
    }
    case DialogControl::ListBox:
        return new ListBox(&m_window);
    case DialogControl::Progress: {
        auto* bar = new QProgressBar(&m_window);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    }
    return nullptr;
}

QWidget* DialogBuilder::MakeStatic(const DialogControl& control)
{
    auto* label = new StaticText(&m_window);
    const QString text = QString::fromStdString(control.text);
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
    return label;
}

QWidget* DialogBuilder::MakeEdit(const DialogControl& control)
{
    if (control.Has("multiline")) {
        auto* lines = new MultiLineEdit(&m_window);
        lines->setPlainText(QString::fromStdString(control.text));
        QObject::connect(lines, &QPlainTextEdit::textChanged, &m_window, [&dialog = m_dialog, id = control.id] {
            if (const auto handler = dialog.m_changed.find(id); handler != dialog.m_changed.end())
                handler->second();
        });
        return lines;
    }
    auto* edit = new QLineEdit(QString::fromStdString(control.text), &m_window);
    if (control.Has("number"))
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
    if (control.Has("center"))
        edit->setAlignment(Qt::AlignCenter);
    edit->setReadOnly(control.Has("readonly"));
    QObject::connect(edit, &QLineEdit::textChanged, &m_window, [&dialog = m_dialog, id = control.id] {
        if (const auto handler = dialog.m_changed.find(id); handler != dialog.m_changed.end())
            handler->second();
    });
    return edit;
}

QWidget* DialogBuilder::MakeButton(const DialogControl& control)
{
    auto* button = new QPushButton(QString::fromStdString(control.text), &m_window);
    if (control.kind == DialogControl::DefButton && !m_defaultTaken) {
        button->setDefault(true);
        m_defaultTaken = true;
    }
    QObject::connect(button, &QPushButton::clicked, &m_window, [&dialog = m_dialog, id = control.id] {
        if (const auto handler = dialog.m_clicked.find(id); handler != dialog.m_clicked.end())
            handler->second();
        else if (id == IDOK)
            dialog.OnOK();
        else if (id == IDCANCEL)
            dialog.OnCancel();
    });
    return button;
}

QWidget* DialogBuilder::MakeSpin(const DialogControl& control)
{
    auto* spin = new SpinArrows(&m_window);
    spin->onDelta = [&dialog = m_dialog, id = control.id](int delta) {
        if (const auto handler = dialog.m_deltaPos.find(id); handler != dialog.m_deltaPos.end())
            handler->second(delta);
    };
    return spin;
}

void DialogBuilder::AcceptDrops(QWidget* widget, const DialogControl& control) const
{
    const auto mapping = m_dialog.m_dropFiles.find(control.id);
    if (mapping == m_dialog.m_dropFiles.end())
        return;
    const auto& [kind, handler] = mapping->second;
    new DropFilter(widget, kind, handler);
    // A list takes what is dropped on its items too.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        new DropFilter(area->viewport(), kind, handler);
}

void DialogBuilder::NameField(QWidget* widget, const DialogControl& control)
{
    switch (control.kind) {
    case DialogControl::Static:
    case DialogControl::GroupBox:
        if (!control.text.empty())
            m_label = {control.text, control.rect, qobject_cast<QLabel*>(widget)};
        return;
    case DialogControl::Edit:
    case DialogControl::Spin:
    case DialogControl::Combo:
    case DialogControl::ListBox:
        break;
    default:
        return;
    }
    widget->setAccessibleName(FieldName(m_label.text));
    // The label belongs to the first field after it.
    QLabel* label = m_label.widget;
    if (label == nullptr || label->buddy() != nullptr)
        return;
    label->setBuddy(widget);
    const DialogRect& beside = m_label.rect;
    if (beside.y >= control.rect.y + control.rect.height || control.rect.y >= beside.y + beside.height)
        return;
    // The original platform draws a static's text level with the text of the
    // edit beside it; here the field's text is centred in its height.
    label->setGeometry(label->x(), widget->y(), label->width(), widget->height());
    label->setAlignment((label->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
}

void DialogBuilder::Place(QWidget* widget, const DialogControl& control) const
{
    QRect place = ToPixels(control.rect);
    // A combo box's template height includes its drop-down list.
    if (control.kind == DialogControl::Combo)
        place.setHeight(widget->sizeHint().height());
    if (control.kind == DialogControl::Bitmap)
        place.setSize(widget->sizeHint());
    // A one-line static wider than its place in this face grows away
    // from its aligned edge rather than losing letters.
    if (control.kind == DialogControl::Static && !control.Has("wrap") && widget->sizeHint().width() > place.width()) {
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
}

bool CDialog::Build()
{
    const std::optional<DialogTemplate> dialogTemplate = LoadDialogTemplate(m_templateId);
    if (!dialogTemplate)
        return false;
    [[maybe_unused]] static const bool accessibleKinds = (QAccessible::installFactory(AccessibleFor), true);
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

    DialogBuilder builder(*this, *m_window);
    m_window->setFixedSize(builder.ToPixels({0, 0, dialogTemplate->width, dialogTemplate->height}).size());
    for (const DialogControl& control : dialogTemplate->controls) {
        QWidget* widget = builder.Make(control);
        widget->setObjectName(QString::number(control.id));
        builder.Place(widget, control);
        builder.NameField(widget, control);
        builder.AcceptDrops(widget, control);
        if (control.id > 0)
            m_window->items[control.id] = widget;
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
