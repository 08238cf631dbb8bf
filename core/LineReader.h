// Reads a text file one line at a time in memory bounded by the longest line
// it takes, whatever the file holds: checksum files come from anywhere.
#pragma once

#include "platform/File.h"

#include <cstdint>
#include <string>
#include <string_view>

class LineReader {
public:
    // Longer lines are passed over unread and marked as too long.
    static constexpr std::size_t kMaxLine = 65536;

    struct Line {
        // Counted from 1, as an editor does.
        std::uint64_t number = 0;
        // Without its line break, a carriage return before it included; valid
        // until the next call.
        std::string_view text;
        bool overlong = false;
    };

    // Reads file, open for reading, from where it stands, at most limit
    // bytes of it: a line cut there is the last.
    explicit LineReader(CFile& file, std::uint64_t limit = UINT64_MAX) : m_file(file), m_left(limit) {}

    // The next line; false at the end of the file. Throws the file's read errors.
    bool Next(Line& line);

private:
    bool Fill();

    CFile& m_file;
    std::string m_buffer;
    std::size_t m_at = 0;
    bool m_ended = false;
    std::uint64_t m_left;
    std::uint64_t m_number = 0;
};
