// The system's own words for one of its error numbers: strerror on POSIX,
// FormatMessageW on Windows, without a closing period or line break.
#pragma once

#include <cerrno>
#include <string>

std::string SystemErrorText(int error);

// The refusal of what is not a regular file, which has no error number.
constexpr const char* kNotRegularFile = "Not a regular file";

// The system's number for a name that is taken by a file already.
#ifdef _WIN32
constexpr int kFileExists = 80; // ERROR_FILE_EXISTS
#else
constexpr int kFileExists = EEXIST;
#endif
