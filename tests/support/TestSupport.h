// Fixtures shared by the tests: temporary folders, file contents, a window
// that records what it is sent, and message boxes answered as scripted.
#pragma once

#include "core/LargeFile.h"
#include "platform/FileFaults.h"
#include "platform/MessageBox.h"
#include "platform/Messages.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

// A fresh folder that is removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    // The path of name inside the folder, in UTF-8 and with the system's own
    // separators ('/' in name included).
    std::string operator/(const std::string& name) const;

private:
    std::filesystem::path m_path;
};

// A UTF-8 path as the standard library takes it on every system.
std::filesystem::path FileSystemPath(const std::string& path);

std::string RandomBytes(std::size_t count, std::uint32_t seed = 1);
void MakeFolder(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// A job's text about a file, then the file and the system's reason on lines
// of their own.
std::string FileFailure(const std::string& text, const std::string& path, const std::string& reason);

// The system's numbers for the errors the tests provoke or inject.
#ifdef _WIN32
constexpr int kNoSuchFile = ERROR_FILE_NOT_FOUND;
constexpr int kNoSuchFolder = ERROR_PATH_NOT_FOUND;
constexpr int kDiskFull = ERROR_DISK_FULL;
constexpr int kIoError = ERROR_IO_DEVICE;
constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
#else
constexpr int kNoSuchFile = ENOENT;
constexpr int kNoSuchFolder = ENOENT;
constexpr int kDiskFull = ENOSPC;
constexpr int kIoError = EIO;
constexpr int kAccessDenied = EACCES;
#endif

// The system's words for an error number, as the file layer reports them.
std::string Reason(int error);
// What a folder opened as a file is refused with.
std::string FolderRefusal();

#ifndef _WIN32
// A FIFO with no writer: opening it to read, or with no reader to write,
// would wait for the other side.
void MakeFifo(const std::string& path);
// A node of the null device, or where no node can be made a link to it.
void MakeNullDevice(const std::string& path);
#endif

// Fails the k-th call of one kind of the file layer with error for its lifetime.
class ScopedFileFault {
public:
    ScopedFileFault(FileCall call, int k, int error) { ArmFileFault(call, k, error); }
    ScopedFileFault(ResourceCall call, int k, int error) { ArmFileFault(call, k, error); }
    ~ScopedFileFault() { ResetFileCalls(); }
    ScopedFileFault(const ScopedFileFault&) = delete;
    ScopedFileFault& operator=(const ScopedFileFault&) = delete;
};

// Holds the k-th call of one kind of the file layer until it is released,
// or, should the code under test wait for it, until a time runs out, which
// the test then sees as TimedOut.
class ScopedHeldCall {
public:
    ScopedHeldCall(FileCall call, int k, int milliseconds = 20000);
    ~ScopedHeldCall();
    ScopedHeldCall(const ScopedHeldCall&) = delete;
    ScopedHeldCall& operator=(const ScopedHeldCall&) = delete;
    void Release();
    bool TimedOut() const { return m_timedOut; }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::atomic<bool> m_timedOut{false};
    std::thread m_watchdog;
};

// Asks done every few milliseconds until it says yes or the time runs out;
// whether it said yes.
bool Eventually(const std::function<bool()>& done, int milliseconds = 10000);

// True when no one holds the file: a job that has finished has let go of it.
bool IsFree(const std::string& path);

#ifndef _WIN32
// Runs a shell command and returns its exit status.
int Shell(const std::string& command);

// A small file system mounted on a folder of its own for as long as the
// object lives; why not, where this machine cannot mount one.
class SmallFileSystem {
public:
    // mount is the command without its target.
    SmallFileSystem(const std::string& mount, std::string folder);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    std::string problem;

private:
    std::string m_folder;
    bool m_mounted = false;
};
#endif

struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool operator==(const Message&) const = default;
};

// A window owned by the creating thread that keeps every message it is sent.
class RecordingWindow : public CMessageTarget {
public:
    RecordingWindow() { CreateHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    std::vector<Message> messages;
    // The last checksum outcome handed over, copied while it was there.
    std::string digest;
    std::string verdict;
    // Called after each message has been recorded.
    std::function<void(const Message&)> onMessage;

    std::vector<LPARAM> Progress() const;
    // Empties this thread's queue, then asks for a cancel, on this thread's
    // queue, at the first progress above the percentage.
    void CancelOnProgress(LPARAM above = 0);
    // The protocol's messages in order, as "start", "end" and percentages
    // such as "40".
    std::vector<std::string> Protocol() const;
};

// Installs itself as the message box presenter for its lifetime.
class ScriptedBoxes {
public:
    struct Box {
        std::string text;
        std::string caption;
        unsigned flags;
        bool operator==(const Box&) const = default;
    };

    ScriptedBoxes();
    ~ScriptedBoxes();

    std::vector<Box> shown;
    // Answers in order; IDOK once they run out.
    std::deque<int> answers;
    std::function<void(const Box&)> onShow;

private:
    MessageBoxPresenter m_previous;
};

void PrintTo(const ScriptedBoxes::Box& box, std::ostream* out);

// The questions a split and a join ask before they write.
ScriptedBoxes::Box SplitConfirmation(int pieces);
ScriptedBoxes::Box JoinConfirmation(int count, unsigned long long total);

// Removes every message waiting in the calling thread's queue; returns how many.
int DrainThreadQueue();

// Runs an operation on this thread with its queue full of harmless messages.
// Each poll removes one, so what is gone afterwards is the number of polls.
int CountPolls(const std::function<void()>& operation);

// Keeps the bytes a split or a join shows it, file by file, and says that
// file stopAt is not the one it should be.
class RecordingWatcher : public CopyWatcher {
public:
    void Copied(const void* bytes, std::size_t count) override { files.back().append(static_cast<const char*>(bytes), count); }
    bool Ended(std::size_t index) override
    {
        ended.push_back(index);
        files.emplace_back();
        return index != stopAt;
    }

    // The last one is the file being copied when the operation ended.
    std::vector<std::string> files{1};
    std::vector<std::size_t> ended;
    std::size_t stopAt = static_cast<std::size_t>(-1);
};

} // namespace testing_support
