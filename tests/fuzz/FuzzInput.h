// What every fuzz target shares: the readers of checksum files take an open
// file, so a fuzzer's bytes are written to a scratch file first; and a check
// that, failing, stops the run with the input that made it.
#pragma once

#include "platform/File.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// The bytes as a text, for the readers that take one.
std::string_view Text(const std::uint8_t* data, std::size_t size);

// The path of name in a folder of this process's own, made at the first
// call and removed at its exit.
std::string ScratchPath(const std::string& name);

// Writes the bytes to name in the scratch folder; returns its path.
std::string WriteScratch(const std::string& name, const std::uint8_t* data, std::size_t size);

// Writes the bytes to name in the scratch folder, and opens the file as the
// program opens every list it reads.
void OpenWith(CFile& file, const std::string& name, const std::uint8_t* data, std::size_t size);

// A property the reader must keep: when it does not, the run stops as a
// crash, and the fuzzer keeps the input.
void Require(bool holds, const char* what);

} // namespace fuzz
