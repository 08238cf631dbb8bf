#include "platform/qt/TemplateControls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

SpinArrows::SpinArrows(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const auto& [arrow, delta] : {std::pair{Qt::UpArrow, -1}, std::pair{Qt::DownArrow, 1}}) {
        auto* button = new QToolButton(this);
        button->setArrowType(arrow);
        button->setAutoRepeat(true);
        // The buttons refuse focus, so a click gives it to this widget, whose keyPressEvent then
        // handles the arrow keys.
        button->setFocusPolicy(Qt::NoFocus);
        button->setObjectName(delta < 0 ? "up" : "down");
        // Size hints are ignored so that the two buttons share whatever height the control has.
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        // delta is copied, as the lambda outlives the loop.
        QObject::connect(button, &QToolButton::clicked, this, [this, delta = delta] { Report(delta); });
        layout->addWidget(button);
    }
    setFocusPolicy(Qt::ClickFocus);
}

void SpinArrows::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up)
        Report(-1);
    else if (event->key() == Qt::Key_Down)
        Report(1);
    else
        QWidget::keyPressEvent(event);
}

void SpinArrows::Report(int delta)
{
    // Without a handler the step is dropped.
    if (onDelta)
        onDelta(delta);
}

ListBox::ListBox(QWidget* parent) : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void ListBox::keyPressEvent(QKeyEvent* event)
{
    static constexpr int kMoves[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp,
                                     Qt::Key_PageDown};
    if (std::find(std::begin(kMoves), std::end(kMoves), event->key()) == std::end(kMoves)) {
        QListWidget::keyPressEvent(event);
        return;
    }
    // Without a focus frame the keys start from the first item, not onto it.
    if (!currentIndex().isValid() && count() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    QListWidget::keyPressEvent(event);
    // The base class selects only when the current row changes. In a list of one item, Down leaves
    // row 0 current but unselected, so it is selected here.
    if (currentIndex().isValid() && !selectionModel()->isSelected(currentIndex()))
        selectionModel()->setCurrentIndex(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

MultiLineEdit::MultiLineEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setTabChangesFocus(true);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
}

void MultiLineEdit::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        selectAll();
}
