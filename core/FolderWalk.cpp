/*
 * Turns the paths given into a flat, sorted list of files with sizes. WalkPaths empties the
 * result, lets one Walker take each path in turn, then sorts, drops duplicates and adds up the
 * bytes. The Walker writes straight into the caller's FolderWalk, so files, skipped and unreadable
 * grow as it goes. Two strings travel together for each item: the path that opens it and the name
 * the list gives it. ListedName makes that name from the path and the base, and WalkedPath leads
 * back from it to a path.
 */
#include "core/FolderWalk.h"

#include "platform/FileSystemPath.h"
#include "platform/Path.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The path made whole, "." and ".." resolved, without a closing separator.
fs::path Absolute(const std::string& path)
{
    std::error_code error;
    fs::path whole = fs::absolute(FileSystemPath(path), error).lexically_normal();
    // Normalising "/a/b/" or "/a/b/c/.." leaves a closing separator and so an empty file name; the
    // parent is then "/a/b". A bare root has no relative part and stays as it is.
    if (!whole.has_filename() && whole.has_relative_path())
        whole = whole.parent_path();
    return whole;
}

// A path as the program keeps it, '/' between folders.
std::string Text(const fs::path& path)
{
#ifdef _WIN32
    // The UTF-8 bytes are copied one by one, since a std::u8string does not convert to a
    // std::string.
    const std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
#else
    return path.generic_string();
#endif
}

// A name in a folder, by the folder's path (separator the system's) or name ('/').
std::string Child(const std::string& folder, const std::string& name, char separator)
{
    // The base folder's own listed name is empty, so its files get bare names: "x", not "/x".
    if (folder.empty())
        return name;
    if (PATH_SEPARATORS.find(folder.back()) != std::string_view::npos)
        return folder + name;
    return folder + separator + name;
}

// Tells the names ListedName had to leave whole from those relative to the base.
bool IsAbsoluteName(const std::string& name)
{
#ifdef _WIN32
    return (name.size() > 1 && name[1] == ':') || name.starts_with("//");
#else
    return name.starts_with('/');
#endif
}

// The list being written, which the walk never takes: by the name the list
// would give it, or, where it is there to be asked, as the same file under
// another spelling of its path.
struct Excluded {
    std::string name;
    std::string leaf;
    bool known = false;
    FileIdentity identity;
};

class Walker {
public:
    Walker(const std::string& base, const std::vector<std::string>& excluded, FolderWalk& walk,
           const std::function<bool(std::uint64_t)>& counted)
        : m_walk(walk), m_counted(counted), m_last(std::chrono::steady_clock::now())
    {
        for (const std::string& path : excluded) {
            Excluded entry{ListedName(path, base), {}, false, {}};
            // Without a '/' the search gives npos, and npos + 1 wraps to 0: the whole name is the
            // leaf.
            entry.leaf = entry.name.substr(entry.name.find_last_of('/') + 1);
            entry.known = GetFileIdentity(path, entry.identity);
            m_excluded.push_back(std::move(entry));
        }
    }

    // False once counted has asked to stop.
    bool Take(const FolderItem& item, const std::string& path, const std::string& name)
    {
        switch (item.kind) {
        case FolderItem::File:
            if (!IsExcluded(item.name, path, name))
                m_walk.files.push_back({name, item.size});
            return true;
        case FolderItem::Folder:
            return Descend(path, name);
        case FolderItem::Link:
        case FolderItem::Other:
            ++m_walk.skipped;
            return true;
        }
        return true;
    }

    // Reports the count unless the last report, or the Walker's making, is under 100 ms old;
    // always passes over that wait. Without a callback nothing can stop the walk.
    bool Tell(bool always)
    {
        if (!m_counted)
            return true;
        const auto now = std::chrono::steady_clock::now();
        if (!always && now - m_last < std::chrono::milliseconds(100))
            return true;
        m_last = now;
        return m_counted(m_walk.files.size());
    }

private:
    bool IsExcluded(const std::string& leaf, const std::string& path, const std::string& name) const
    {
        for (const Excluded& entry : m_excluded) {
            // A cheap test first: the system is asked for an identity only when the last part of
            // the name matches. The identity then finds the list when it is reached through a
            // differently spelled folder.
            if (entry.leaf != leaf)
                continue;
            FileIdentity identity;
            if (entry.name == name || (entry.known && GetFileIdentity(path, identity) && identity == entry.identity))
                return true;
        }
        return false;
    }

    // Everything below the folder, folder after folder from a stack of those
    // still to list, so that no depth of nesting deepens the program's own.
    bool Descend(const std::string& path, const std::string& name)
    {
        std::vector<std::pair<std::string, std::string>> pending{{path, name}};
        while (!pending.empty()) {
            // Moved into a pair of its own, not bound by reference: pop_back destroys the element,
            // and emplace_back below may move the rest.
            const auto [folder, folderName] = std::move(pending.back());
            pending.pop_back();
            std::vector<FolderItem> items;
            try {
                items = ListFolder(folder);
            } catch (const CFileException& error) {
                // Only this folder's content is lost; the folders still pending are listed all the
                // same.
                m_walk.unreadable.push_back(error);
                continue;
            }
            for (const FolderItem& item : items) {
                const std::string childPath = Child(folder, item.name, PATH_SEPARATOR);
                const std::string childName = Child(folderName, item.name, '/');
                // Folders go on the stack and not through Take, which would call Descend again.
                // For the other kinds Take returns true, so its result can be dropped.
                if (item.kind == FolderItem::Folder)
                    pending.emplace_back(childPath, childName);
                else
                    Take(item, childPath, childName);
            }
            if (!Tell(false))
                return false;
        }
        return true;
    }

    // Both are references: the walk and the callback must outlive the Walker.
    FolderWalk& m_walk;
    const std::function<bool(std::uint64_t)>& m_counted;
    std::chrono::steady_clock::time_point m_last;
    std::vector<Excluded> m_excluded;
};

} // namespace

std::string ListedName(const std::string& path, const std::string& base)
{
    const fs::path whole = Absolute(path);
    const fs::path relative = whole.lexically_relative(Absolute(base));
    // Another drive: no relative name leads there.
    if (relative.empty())
        return Text(whole);
    // For base "/a/b", "/a/c/x" becomes "../c/x", and "/a/b" itself gives ".", turned into an
    // empty name for Child.
    return relative == "." ? std::string() : Text(relative);
}

std::string WalkedPath(const FolderWalk& walk, const WalkedFile& file)
{
    if (IsAbsoluteName(file.name))
        return ShownPath(file.name);
    return ShownPath(Child(walk.base, file.name, PATH_SEPARATOR));
}

std::string CommonFolder(const std::vector<std::string>& paths)
{
    if (paths.empty())
        return {};
    if (paths.size() == 1) {
        try {
            if (ItemAt(paths.front()).kind == FolderItem::Folder)
                return ShownPath(Text(Absolute(paths.front())));
        } catch (const CFileException&) {
            // Nothing to look at is no folder: its own folder holds it.
        }
    }
    // Each path counts by its parent, even a folder: "/a/b" and "/a/b/x" share "/a".
    fs::path common = Absolute(paths.front()).parent_path();
    for (const std::string& path : paths) {
        const fs::path folder = Absolute(path).parent_path();
        fs::path shared;
        // Whole components are compared, not characters: "/ab/x" and "/abc/y" share only the root.
        for (auto a = common.begin(), b = folder.begin(); a != common.end() && b != folder.end() && *a == *b; ++a, ++b)
            shared /= *a;
        common = std::move(shared);
    }
    return ShownPath(Text(common));
}

bool WalkPaths(const std::vector<std::string>& paths, const std::string& base,
               const std::vector<std::string>& excluded, FolderWalk& walk,
               const std::function<bool(std::uint64_t files)>& counted)
{
    walk = FolderWalk{};
    walk.base = base;
    Walker walker(base, excluded, walk, counted);
    for (const std::string& path : paths) {
        FolderItem item;
        try {
            item = ItemAt(path);
        } catch (const CFileException& error) {
            walk.unreadable.push_back(error);
            continue;
        }
        // After a stop the walk stays as gathered: unsorted, perhaps with duplicates, and
        // totalBytes still 0.
        if (!walker.Take(item, path, ListedName(path, base)))
            return false;
    }
    // Sorting must come first, as std::unique drops only neighbours that are equal.
    std::sort(walk.files.begin(), walk.files.end(),
              [](const WalkedFile& a, const WalkedFile& b) { return a.name < b.name; });
    // A file given by name and again inside a folder given is listed once.
    walk.files.erase(std::unique(walk.files.begin(), walk.files.end(),
                                 [](const WalkedFile& a, const WalkedFile& b) { return a.name == b.name; }),
                     walk.files.end());
    walk.files.shrink_to_fit();
    // Summed after the duplicates are gone, so a file of 10 bytes given twice adds 10, not 20.
    for (const WalkedFile& file : walk.files)
        walk.totalBytes += file.size;
    // The last report carries the count without duplicates, which may be lower than one sent
    // before; a false here still makes the walk count as stopped.
    return walker.Tell(true);
}
