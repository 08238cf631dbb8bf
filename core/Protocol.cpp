#include "core/Protocol.h"

#include <new>

void SendOperationState(HWND hWnd, bool running)
{
    SendMessage(hWnd, WM_OPERATION_STATE, 0, running ? 1 : 0);
}

void SendDigest(HWND hWnd, const char* digest)
{
    SendMessage(hWnd, WM_OPERATION_STATE, reinterpret_cast<WPARAM>(digest), 0);
}

bool PollCancel()
{
    MSG msg;
    return PeekMessage(&msg, 0, 0, 0, PM_REMOVE) && msg.message == WM_OPERATION_CANCEL;
}

void ProgressMeter::Advance(std::uint64_t bytes)
{
    m_done += bytes;
    // Nothing has a percentage of an empty total.
    if (m_total == 0)
        return;
    // 128 bits: done * 100 must not wrap even for the largest files.
    const auto percent = static_cast<std::uint32_t>(static_cast<unsigned __int128>(m_done) * 100 / m_total);
    if (percent > m_lastPercent) {
        m_lastPercent = percent;
        SendMessage(m_hWnd, WM_OPERATION_PROGRESS, 0, percent);
    }
}

namespace {
constexpr std::align_val_t kPageAlignment{4096};
}

BlockBuffer::BlockBuffer()
    : m_data(static_cast<std::byte*>(::operator new(TRANSFER_BLOCK_SIZE, kPageAlignment)))
{
}

BlockBuffer::~BlockBuffer()
{
    ::operator delete(m_data, kPageAlignment);
}
