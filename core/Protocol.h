// How an operation talks to the dialog that started it: it announces start and
// finish, reports each new whole percentage, and stops between blocks when a
// cancel request waits in its thread's queue.
#pragma once

#include "platform/Messages.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

constexpr UINT WM_OPERATION_PROGRESS = WM_USER + 501; // lParam: percentage
constexpr UINT WM_OPERATION_STATE = WM_USER + 502;    // lParam: 1 started, 0 finished
constexpr UINT WM_OPERATION_CANCEL = WM_USER + 503;   // posted to the worker thread
// Sent (SendMessage) by an operation over many files: wParam the address of a
// FileProgress that lives until the send returns, lParam 0. While files are
// counted, index is 0 and count the number counted so far; while they are
// read, index (from 1) of count, and the name read. Sent at most about ten
// times a second, and once more for the last file.
constexpr UINT WM_OPERATION_FILE = WM_USER + 504;

// Every read of every operation asks for at most this many bytes.
constexpr std::size_t TRANSFER_BLOCK_SIZE = 327680;
// How far ahead of its reading the compare asks the system to read each file
// where reads go through the page cache: the disk works on the next blocks of
// both while these are compared and reported. It costs no memory of the process: the blocks land in the page
// cache. (Hashing reads ahead on a thread of its own: core/BlockReader.h.)
constexpr std::size_t kReadAhead = 4 * TRANSFER_BLOCK_SIZE;

// Scoped, so that a switch over it that misses a result does not compile
// quietly; the names stay usable as they are.
enum class OperationResult {
    OP_SUCCESS = 0,
    OP_OPEN_FAILED = 2,
    OP_FILES_DIFFER = 3,
    OP_CANCELLED = 4,
    OP_CREATE_FAILED = 5,
    // A read or write failed in the middle of the operation; the file object keeps the error.
    OP_IO_FAILED = 6,
};
using enum OperationResult;

void SendOperationState(HWND hWnd, bool running);

// Which file of many an operation is at: see WM_OPERATION_FILE.
struct FileProgress {
    std::uint64_t index = 0;
    std::uint64_t count = 0;
    std::string name;
};
void SendFileProgress(HWND hWnd, const FileProgress& progress);

// Hands a job's result to the dialog in a second finish message, its
// address in wParam. Safe though the result lives on the job's stack: a send
// returns only once the dialog has handled it, and a send to a closed dialog
// reads nothing.
void SendDigest(HWND hWnd, const void* result);

// One operation's start and finish: "started" when made, "finished" exactly
// once, at Finish() where it must come before or after closing a file, or
// else when it goes out of scope, on every way out.
class OperationScope {
public:
    explicit OperationScope(HWND hWnd) : m_hWnd(hWnd) { SendOperationState(hWnd, true); }
    ~OperationScope() { Finish(); }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

    void Finish()
    {
        if (!m_finished) {
            m_finished = true;
            SendOperationState(m_hWnd, false);
        }
    }

private:
    HWND m_hWnd;
    bool m_finished = false;
};

// Runs a job's routine so that nothing it throws leaves its worker and ends
// the program: a failure the job does not report itself (memory or a thread
// refused, with the operation's files closed and its finish sent as it
// unwound) is shown in a box of its own, and the job counts as failed (1).
unsigned RunJob(const std::function<unsigned()>& routine);

// Removes at most one message from the calling thread's queue and tells
// whether it was a cancel request; any other message is dropped.
bool PollCancel();

// Sends WM_OPERATION_PROGRESS whenever the whole percentage of bytes done grows.
class ProgressMeter {
public:
    ProgressMeter(HWND hWnd, std::uint64_t total) : m_hWnd(hWnd), m_total(total) {}
    void Advance(std::uint64_t bytes);

private:
    HWND m_hWnd;
    std::uint64_t m_total;
    std::uint64_t m_done = 0;
    std::uint32_t m_lastPercent = 0;
};

// Blocks of TRANSFER_BLOCK_SIZE bytes, one after the other, page-aligned, for
// one operation call.
class BlockBuffer {
public:
    explicit BlockBuffer(std::size_t blocks = 1);
    ~BlockBuffer();
    BlockBuffer(const BlockBuffer&) = delete;
    BlockBuffer& operator=(const BlockBuffer&) = delete;
    std::byte* data() { return m_data; }

private:
    std::byte* m_data;
};
