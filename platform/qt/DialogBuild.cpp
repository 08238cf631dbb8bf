#include "platform/Dialog.h"

#include "platform/qt/DialogTemplate.h"
#include "platform/qt/DialogWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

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

// The dialogs now running modally, innermost last: a new one is modal over it.
std::vector<QDialog*> g_modalStack;

} // namespace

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

