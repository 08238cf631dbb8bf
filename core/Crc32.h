// CRC-32 as zip, .sfv files and the .crc files of other file managers' splits
// give it: the reflected polynomial 0xEDB88320, started and ended inverted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Crc32 {
public:
    // Folds count more bytes into the checksum.
    void Update(const void* bytes, std::size_t count);
    std::uint32_t Value() const { return ~m_state; }

private:
    std::uint32_t m_state = 0xFFFFFFFFu;
};

// Eight lower-case hexadecimal digits, as the lists write a CRC-32 in either case.
std::string CrcDigits(std::uint32_t crc);
