#include "core/Crc32.h"

#include <array>
#include <cstdio>

namespace {

// Slicing by eight: table k gives the effect of a byte followed by k zero
// bytes, so eight bytes fold in with eight lookups and no dependency between
// them.
constexpr std::array<std::array<std::uint32_t, 256>, 8> kTables = [] {
    std::array<std::array<std::uint32_t, 256>, 8> tables{};
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t crc = byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        tables[0][byte] = crc;
    }
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t byte = 0; byte < 256; ++byte)
            tables[k][byte] = (tables[k - 1][byte] >> 8) ^ tables[0][tables[k - 1][byte] & 0xFF];
    return tables;
}();

std::uint32_t Load32(const unsigned char* p)
{
    // Little-endian whatever the processor, as the reflected CRC reads bytes.
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

} // namespace

void Crc32::Update(const void* bytes, std::size_t count)
{
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::uint32_t crc = m_state;
    for (; count >= 8; p += 8, count -= 8) {
        const std::uint32_t low = Load32(p) ^ crc;
        const std::uint32_t high = Load32(p + 4);
        crc = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^ kTables[5][(low >> 16) & 0xFF]
            ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^ kTables[2][(high >> 8) & 0xFF]
            ^ kTables[1][(high >> 16) & 0xFF] ^ kTables[0][high >> 24];
    }
    for (; count > 0; ++p, --count)
        crc = (crc >> 8) ^ kTables[0][(crc ^ *p) & 0xFF];
    m_state = crc;
}

std::string CrcDigits(std::uint32_t crc)
{
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(crc));
    return digits;
}
