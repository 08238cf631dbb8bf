#include "platform/qt/DropFilter.h"

#include "platform/Path.h"
#include "platform/qt/SystemNames.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include <filesystem>
#include <optional>

namespace {

// The local paths of what a file manager drags, when they are what the
// control takes; cleaned as the choosers give them, without a trailing '/'.
std::optional<std::vector<std::string>> DroppedPaths(const QMimeData* data, DropKind kind)
{
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty() || (kind != DropKind::Files && kind != DropKind::Paths && urls.size() != 1))
        return std::nullopt;
    std::vector<std::string> paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return std::nullopt;
        std::filesystem::path path = std::filesystem::path(DroppedSystemPath(url)).lexically_normal();
        const PathEntry::Kind found = EntryAt(path.string()).kind;
        if (found == PathEntry::Missing
            || (kind != DropKind::Paths && (found == PathEntry::Folder) != (kind == DropKind::Folder)))
            return std::nullopt;
        if (!path.has_filename() && path.has_relative_path())
            path = path.parent_path();
        paths.push_back(path.string());
    }
    return paths;
}

} // namespace

DropFilter::DropFilter(QWidget* target, DropKind kind, std::function<void(const std::vector<std::string>&)> handler)
    : QObject(target), m_kind(kind), m_handler(std::move(handler))
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
}

bool DropFilter::eventFilter(QObject*, QEvent* event)
{
    // Other events go on to the widget; for these three, returning true keeps them from it.
    if (event->type() != QEvent::DragEnter && event->type() != QEvent::DragMove && event->type() != QEvent::Drop)
        return false;
    // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves all three.
    auto* drop = static_cast<QDropEvent*>(event);
    const std::optional<std::vector<std::string>> paths = DroppedPaths(drop->mimeData(), m_kind);
    if (!paths || !(drop->possibleActions() & Qt::CopyAction)) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (event->type() == QEvent::Drop)
        m_handler(*paths);
    return true;
}
