// The widgets that a template's controls are made of, where the toolkit's own
// do not behave as the dialogs expect or cannot be told apart from its other
// widgets by assistive technology.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QWidget>

#include <functional>

class QKeyEvent;

// The up-down control without a buddy: two arrows that report a change of
// position, -1 for up and +1 for down, and leave the number to the dialog.
class SpinArrows : public QWidget {
    Q_OBJECT
public:
    explicit SpinArrows(QWidget* parent);

    std::function<void(int)> onDelta;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Report(int delta);
};

// The single-selection list box: its selection follows the focus frame. The
// toolkit's list leaves a focus frame that arrived by Tab unselected, and a
// key that keeps the frame where it is (Home on the first item) selects
// nothing, so the buttons that act on the selection would find none.
class ListBox : public QListWidget {
public:
    explicit ListBox(QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A static of a template, for assistive technology to tell from the toolkit's labels.
class StaticText : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// A combo box of a template, for assistive technology to name by its label.
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
};

// A read-only edit of several lines, its text wrapped anywhere (a digest has
// no spaces). Tab leaves it, as from the system's edit in a dialog, and
// arriving by Tab selects all its text, as a one-line field does.
class MultiLineEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit MultiLineEdit(QWidget* parent);

protected:
    void focusInEvent(QFocusEvent* event) override;
};
