// Files dropped on a control from a file manager: taken where the dialog maps
// the control to a handler, refused everywhere else.
#pragma once

#include "platform/Dialog.h"

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QEvent;
class QWidget;

// Takes the files a dialog maps for its control and refuses every other
// drop there, the toolkit's own text drops included. A drop is a copy: a
// file manager told of a move would remove the files.
class DropFilter : public QObject {
public:
    DropFilter(QWidget* target, DropKind kind, std::function<void(const std::vector<std::string>&)> handler);

protected:
    bool eventFilter(QObject*, QEvent* event) override;

private:
    const DropKind m_kind;
    const std::function<void(const std::vector<std::string>&)> m_handler;
};
