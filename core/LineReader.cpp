#include "core/LineReader.h"

#include <algorithm>

bool LineReader::Fill()
{
    if (m_ended)
        return false;
    // Only the part of the line not yet taken stays.
    m_buffer.erase(0, m_at);
    m_at = 0;
    const std::size_t kept = m_buffer.size();
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kMaxLine, m_left));
    m_buffer.resize(kept + wanted);
    const std::size_t got = wanted == 0 ? 0 : m_file.Read(m_buffer.data() + kept, wanted);
    m_buffer.resize(kept + got);
    m_left -= got;
    m_ended = got == 0;
    return !m_ended;
}

bool LineReader::Next(Line& line)
{
    std::size_t end = m_buffer.find('\n', m_at);
    bool overlong = false;
    // The line's end is read in; a line too long is passed over in pieces.
    while (end == std::string::npos) {
        if (m_buffer.size() - m_at > kMaxLine) {
            overlong = true;
            m_at = m_buffer.size();
        }
        if (!Fill()) {
            end = m_buffer.size();
            break;
        }
        end = m_buffer.find('\n', m_at);
    }
    if (end == m_buffer.size() && m_at == end && !overlong)
        return false;
    // A long line whose end came in with the same read is as long.
    overlong = overlong || end - m_at > kMaxLine;
    std::string_view text = std::string_view(m_buffer).substr(m_at, end - m_at);
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    m_at = std::min(end + 1, m_buffer.size());
    line.number = ++m_number;
    line.text = overlong ? std::string_view() : text;
    line.overlong = overlong;
    return true;
}
