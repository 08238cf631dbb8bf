/*
 * Gives tests throwaway folders, repeatable bytes and file probes, and takes the place of the
 * window and message boxes a job talks to. Several objects change shared state in their
 * constructor, such as the box presenter, a held file call or a mount, and put it back in their
 * destructor, so their lifetimes should nest. The recording window stores what it is sent, and its
 * summaries are worked out from that list afterwards. Cancelling and poll counting go through the
 * calling thread's message queue, which both empty first.
 */
#include "tests/support/TestSupport.h"

#include "checksum/ChecksumJob.h"
#include "core/Protocol.h"
#include "platform/File.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <iterator>
#include <random>
#include <stdexcept>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#endif

namespace testing_support {

TempDir::TempDir()
{
    // Making the folder is what claims its name: a name taken elsewhere is
    // passed over.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("partwright-test-" + std::to_string(random()));
        // A folder that already exists gives false and another try; other failures throw at once.
        if (std::filesystem::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

std::string TempDir::operator/(const std::string& name) const
{
    const std::u8string full = (m_path / FileSystemPath(name).make_preferred()).u8string();
    return std::string(full.begin(), full.end());
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // A test may have taken away its own rights to the folder, and without them its entries could
    // not be listed or removed. Errors go to ignored because a destructor must not throw.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(m_path, ignored);
}

std::string RandomBytes(std::size_t count, std::uint32_t seed)
{
    // The standard fixes this generator's output, so a seed gives the same bytes on every
    // platform.
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

std::filesystem::path FileSystemPath(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

void MakeFolder(const std::string& path)
{
    if (!std::filesystem::create_directory(FileSystemPath(path)))
        throw std::runtime_error("cannot make " + path);
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(FileSystemPath(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(FileSystemPath(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // In one read, not a character at a time: a sanitizer's build checks each access.
    std::ostringstream bytes;
    // An empty file makes this insertion set failbit on bytes, which is harmless: str() still
    // returns an empty string.
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

bool Exists(const std::string& path)
{
    std::error_code ignored;
    // The link itself is examined, not its target, so a dangling link counts as existing. A status
    // that cannot be read counts as absent.
    return std::filesystem::exists(std::filesystem::symlink_status(FileSystemPath(path), ignored));
}

std::string FileFailure(const std::string& text, const std::string& path, const std::string& reason)
{
    return text + "\n" + path + "\n" + reason;
}

std::string Reason(int error)
{
    return CFileException(CFileException::openError, std::string(), error).GetReason();
}

std::string FolderRefusal()
{
#ifdef _WIN32
    return "Not a regular file";
#else
    return Reason(EISDIR);
#endif
}

#ifndef _WIN32
void MakeFifo(const std::string& path)
{
    if (::mkfifo(path.c_str(), 0666) != 0)
        throw std::runtime_error("cannot make a FIFO at " + path);
}

void MakeNullDevice(const std::string& path)
{
    // Making a device node usually needs privileges, hence the link. If path is already taken,
    // both ways fail and create_symlink throws.
    if (::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
        std::filesystem::create_symlink("/dev/null", path);
}

#endif

ScopedHeldCall::ScopedHeldCall(FileCall call, int k, int milliseconds)
{
    HoldFileCall(call, k);
    m_watchdog = std::thread([this, milliseconds] {
        std::unique_lock lock(m_mutex);
        // The predicate covers a Release that comes before this wait begins, as well as spurious
        // wakeups. On a timeout the flag is set before the call is let go, so code resuming from
        // the hold already sees it.
        if (!m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_released; })) {
            m_timedOut = true;
            ReleaseHeldCall();
        }
    });
}

ScopedHeldCall::~ScopedHeldCall()
{
    Release();
    // Release has woken the watchdog, so the join need not last the full timeout. Resetting comes
    // after it, when the watchdog can no longer touch the held call.
    m_watchdog.join();
    ResetFileCalls();
}

void ScopedHeldCall::Release()
{
    {
        // Setting the flag under the mutex keeps the watchdog from missing it between testing the
        // predicate and going to sleep.
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
    ReleaseHeldCall();
}

bool Eventually(const std::function<bool()>& done, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

bool IsFree(const std::string& path)
{
    CFile probe;
    // Any failure to open reads as not free, so false alone does not prove that someone holds the
    // file.
    return probe.Open(path, CFile::openReadExclusive);
}

#ifndef _WIN32
int Shell(const std::string& command)
{
    const int status = std::system(command.c_str());
    // A command ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

SmallFileSystem::SmallFileSystem(const std::string& mount, std::string folder) : m_folder(std::move(folder))
{
    MakeFolder(m_folder);
    if (Shell(mount + " '" + m_folder + "' 2>/dev/null") == 0)
        m_mounted = true;
    else
        problem = "cannot mount here (it needs root, and loop devices for an image): " + mount;
}

SmallFileSystem::~SmallFileSystem()
{
    // This must run before the enclosing folder is removed, so declare the object after the
    // TempDir that holds its folder.
    if (m_mounted)
        Shell("umount '" + m_folder + "'");
}
#endif

LRESULT RecordingWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    messages.push_back({message, wParam, lParam});
    if (message == WM_OPERATION_STATE && wParam != 0) {
        const auto* outcome = reinterpret_cast<const ChecksumOutcome*>(wParam);
        digest = outcome->digest;
        verdict = outcome->verdict;
    }
    if (onMessage)
        onMessage(messages.back());
    return 0;
}

std::vector<LPARAM> RecordingWindow::Progress() const
{
    std::vector<LPARAM> percentages;
    for (const auto& m : messages)
        if (m.message == WM_OPERATION_PROGRESS)
            percentages.push_back(m.lParam);
    return percentages;
}

void RecordingWindow::CancelOnProgress(LPARAM above)
{
    // A cancel left over from earlier would otherwise stop the next operation too soon. With above
    // at 40, progress 40 posts nothing and 41 posts a cancel.
    DrainThreadQueue();
    onMessage = [above](const Message& m) {
        if (m.message == WM_OPERATION_PROGRESS && m.lParam > above)
            PostThreadMessage(GetCurrentThreadId(), WM_OPERATION_CANCEL, 0, 0);
    };
}

std::vector<std::string> RecordingWindow::Protocol() const
{
    std::vector<std::string> sequence;
    for (const auto& m : messages) {
        if (m.message == WM_OPERATION_PROGRESS)
            sequence.push_back(std::to_string(m.lParam));
        else if (m.message == WM_OPERATION_STATE)
            sequence.push_back(m.lParam != 0 ? "start" : "end");
    }
    return sequence;
}

ScriptedBoxes::ScriptedBoxes()
{
    m_previous = SetMessageBoxPresenter([this](const std::string& text, const std::string& caption, unsigned flags) {
        shown.push_back({text, caption, flags});
        // onShow runs before the answer is picked, so it can still queue one for this very box.
        if (onShow)
            onShow(shown.back());
        if (answers.empty())
            return IDOK;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    });
}

ScriptedBoxes::~ScriptedBoxes()
{
    SetMessageBoxPresenter(std::move(m_previous));
}

ScriptedBoxes::Box SplitConfirmation(int pieces)
{
    return {"Source file will be splitted to " + std::to_string(pieces) + " pieces. Are you sure?", "Prompt",
            MB_OKCANCEL};
}

ScriptedBoxes::Box JoinConfirmation(int count, unsigned long long total)
{
    return {std::to_string(count) + " files in total will be joined together into the destination file of "
                + std::to_string(total) + " bytes. Are you sure?",
            "Prompt", MB_OKCANCEL};
}

void PrintTo(const ScriptedBoxes::Box& box, std::ostream* out)
{
    *out << "{\"" << box.text << "\", \"" << box.caption << "\", " << box.flags << "}";
}

int DrainThreadQueue()
{
    int count = 0;
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE))
        ++count;
    return count;
}

int CountPolls(const std::function<void()>& operation)
{
    constexpr int kBudget = 200;
    DrainThreadQueue();
    for (int i = 0; i < kBudget; ++i)
        PostThreadMessage(GetCurrentThreadId(), WM_USER + 9, 0, 0);
    operation();
    // If the operation removes 37 messages, 163 remain and the result is 200 - 163 = 37. Polls
    // beyond 200 find the queue empty and are not counted, and a message the operation leaves in
    // this queue lowers the result by one.
    return kBudget - DrainThreadQueue();
}

} // namespace testing_support
