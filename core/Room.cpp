/*
 * Weighs a planned set of files against the volume's limit for one file, which refuses outright,
 * and then against its free room, where the user may still go on.
 */
#include "core/Room.h"

#include "core/Catalogue.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"

#include <algorithm>

bool CheckRoom(const PlannedWrite& write)
{
    VolumeRoom room;
    if (write.count == 0 || !RoomAt(write.folder, room))
        return true;
    // A single file is described by lastLength alone, so length counts only from two files on.
    const std::uint64_t largest = std::max(write.count > 1 ? write.length : 0, write.lastLength);
    if (largest > room.largestFile) {
        ShowMessage(FormatString(IDS_FILE_TOO_LARGE_FOR_VOLUME, ShownPath(write.folder), room.fileSystem,
                                 static_cast<unsigned long long>(room.largestFile),
                                 static_cast<unsigned long long>(largest)),
                    IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return false;
    }
    const std::uint64_t unit = room.allocationUnit;
    // count is at least 1 here, so count - 1 cannot wrap. Each file is rounded up by itself: 5000,
    // 5000 and 100 bytes in units of 4096 need 2 * 8192 + 4096 = 20480.
    const std::uint64_t needed = (write.count - 1) * RoomFor(write.length, unit) + RoomFor(write.lastLength, unit);
    std::uint64_t available = room.freeBytes;
    for (const std::string& path : write.overwritten)
        if (const PathEntry entry = EntryAt(path); entry.kind == PathEntry::File)
            available += RoomFor(entry.size, unit);
    if (needed <= available)
        return true;
    return ShowMessage(FormatString(IDS_ROOM_SHORT, static_cast<unsigned long long>(needed), ShownPath(write.folder),
                                    static_cast<unsigned long long>(available)),
                       IDS_CAPTION_PROMPT, MB_OKCANCEL)
        == IDOK;
}

std::string FolderOfFile(const std::string& path)
{
    const std::size_t cut = path.find_last_of(PATH_SEPARATORS);
    // The separator stays on, so that "/a" gives "/" and not an empty string.
    return cut == std::string::npos ? "." : path.substr(0, cut + 1);
}
