#include "core/Protocol.h"

#include "core/Catalogue.h"
#include "platform/FileFaults.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <new>
#include <system_error>

void SendOperationState(HWND hWnd, bool running)
{
    SendMessage(hWnd, WM_OPERATION_STATE, 0, running ? 1 : 0);
}

void SendFileProgress(HWND hWnd, const FileProgress& progress)
{
    SendMessage(hWnd, WM_OPERATION_FILE, reinterpret_cast<WPARAM>(&progress), 0);
}

void SendDigest(HWND hWnd, const void* result)
{
    SendMessage(hWnd, WM_OPERATION_STATE, reinterpret_cast<WPARAM>(result), 0);
}

namespace {

// The system's words for what went wrong, where it has them.
std::string FailureReason(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return std::make_error_code(std::errc::not_enough_memory).message();
    } catch (const std::system_error& error) {
        return error.code().message();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return {};
    }
}

} // namespace

unsigned RunJob(const std::function<unsigned()>& routine)
{
    std::exception_ptr failure;
    try {
        return routine();
    } catch (...) {
        failure = std::current_exception();
    }
    // Telling it takes memory too: when even that fails, the job ends unreported.
    try {
        const std::string reason = FailureReason(failure);
        ShowMessage(LoadString(IDS_OPERATION_FAILED) + (reason.empty() ? "" : "\n" + reason), IDS_CAPTION_ERROR,
                    MB_ICONINFORMATION);
    } catch (...) {
    }
    return 1;
}

bool PollCancel()
{
    MSG msg;
    return PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message == WM_OPERATION_CANCEL;
}

namespace {

// done * 100 / total, rounded down, for any 64-bit sizes: done * 100 would
// wrap for the largest files, and 32-bit targets have no wider integer. The
// part below one whole total is multiplied by 100 bit by bit, keeping
// rest * k = quotient * total + remainder with remainder < total.
std::uint64_t PercentOf(std::uint64_t done, std::uint64_t total)
{
    const std::uint64_t rest = done % total;
    std::uint64_t quotient = 0;
    std::uint64_t remainder = 0;
    for (int bit = 6; bit >= 0; --bit) {
        quotient *= 2;
        if (remainder >= total - remainder) {
            remainder -= total - remainder;
            ++quotient;
        } else {
            remainder *= 2;
        }
        if ((100 >> bit) & 1) {
            if (remainder >= total - rest) {
                remainder -= total - rest;
                ++quotient;
            } else {
                remainder += rest;
            }
        }
    }
    return done / total * 100 + quotient;
}

} // namespace

void ProgressMeter::Advance(std::uint64_t bytes)
{
    m_done += bytes;
    // Nothing has a percentage of an empty total.
    if (m_total == 0)
        return;
    // A file that grows while it is read may bring more bytes than counted,
    // until its reading notices; no percentage goes past the whole.
    const auto percent = static_cast<std::uint32_t>(std::min<std::uint64_t>(PercentOf(m_done, m_total), 100));
    if (percent > m_lastPercent) {
        m_lastPercent = percent;
        SendMessage(m_hWnd, WM_OPERATION_PROGRESS, 0, percent);
    }
}

namespace {

constexpr std::align_val_t kPageAlignment{4096};

std::byte* AllocateBlocks(std::size_t blocks)
{
    if (TakeFileFault(ResourceCall::Memory) != 0)
        throw std::bad_alloc();
    return static_cast<std::byte*>(::operator new(blocks * TRANSFER_BLOCK_SIZE, kPageAlignment));
}

} // namespace

BlockBuffer::BlockBuffer(std::size_t blocks) : m_data(AllocateBlocks(blocks)) {}

BlockBuffer::~BlockBuffer()
{
    ::operator delete(m_data, kPageAlignment);
}
