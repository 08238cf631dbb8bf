// The numbered texts the program shows, and the one way it shows them.
#pragma once

#include <string>
#include <type_traits>
#include <utility>

enum CatalogueId : int {
    IDS_ABOUT_ITEM = 101,
    IDS_FIRST_FILE_EMPTY = 102,
    IDS_FILE_FILTER = 103,
    IDS_FILE_NAME_INCORRECT = 104,
    IDS_CAPTION_ERROR = 105,
    IDS_CAPTION_PROMPT = 106,
    IDS_CONFIRM_CANCEL = 107,
    IDS_SPLIT_SUCCEEDED = 108,
    IDS_CHOOSER_TITLE = 109,
    IDS_SECOND_FILE_EMPTY = 111,
    IDS_COMPARE_SUCCEEDED = 112,
    IDS_JOIN_SUCCEEDED = 113,
    IDS_SOURCE_OPEN_FAILED = 114,
    IDS_NO_DIFFERENCE = 115,
    IDS_CREATE_FAILED = 116,
    IDS_DESTINATION_OPEN_FAILED = 117,
    IDS_INPUT_EMPTY = 118,
    IDS_OUTPUT_DIR_EMPTY = 119,
    IDS_OUTPUT_DIR_INVALID = 120,
    IDS_FOLDER_CHOOSER_TITLE = 121,
    IDS_FILES_DIFFER = 122,
    IDS_FILE_OPEN_FAILED = 123,
    IDS_CHECKSUM_SUCCEEDED = 124,
    IDS_CHECKSUM_FAILED = 125,
    IDS_TOO_MANY_PARTS = 126,
    IDS_CONFIRM_SPLIT = 127,
    IDS_NAMED_OPEN_FAILED = 128,
    IDS_CONFIRM_JOIN = 129,
    IDS_SOURCE_LIST_EMPTY = 130,
    IDS_DESTINATION_EMPTY = 131,
    IDS_READ_FAILED = 132,
    IDS_WRITE_FAILED = 133,
    IDS_DESTINATION_IS_SOURCE = 134,
    IDS_FILE_CHANGED = 135,
    IDS_UNKNOWN_OPTION = 136,
    IDS_NO_SUCH_FILE = 137,
    IDS_FOLDER_GIVEN = 138,
    IDS_TAKES_ONE_FILE = 139,
    IDS_TAKES_TWO_FILES = 140,
    IDS_TAKES_NO_FILES = 141,
    IDS_OPTION_MISPLACED = 142,
    IDS_USAGE_FIRST = 143,
    IDS_USAGE_LAST = 149,
    IDS_VERSION = 150,
    IDS_OPERATION_FAILED = 151,
    IDS_DIGEST_LABEL = 152,
    IDS_DIGEST_MATCHES = 153,
    IDS_DIGEST_DIFFERS = 154,
    IDS_EXPECTED_TYPED = 155,
    IDS_EXPECTED_FROM_LINE = 156,
    IDS_EXPECTED_NOT_A_DIGEST = 157,
    IDS_LIST_HAS_NO_LINE = 158,
    IDS_LIST_LINE_MALFORMED = 159,
    IDS_CHECK_MATCHED = 160,
    IDS_CHECK_MISMATCH = 161,
    IDS_CHECK_MISSING = 162,
    IDS_CHECK_UNREADABLE = 163,
    IDS_CHECK_MALFORMED = 164,
    IDS_CHECK_MORE = 165,
    IDS_DIFFER_AT = 166,
    IDS_FIRST_IS_SHORTER = 167,
    IDS_SECOND_IS_SHORTER = 168,
    IDS_UNKNOWN_ALGORITHM = 169,
    IDS_USAGE_MORE_FIRST = 170,
    IDS_USAGE_MORE_LAST = 171,
    IDS_TAKES_A_VALUE = 172,
    IDS_ONLY_WITH_CHECKSUM = 173,
    IDS_NO_DISPLAY = 174,
    IDS_NAME_UNCLEAR = 175,
    IDS_JOIN_MATCHES = 176,
    IDS_PART_DIFFERS = 177,
    IDS_PART_MISSING = 178,
    IDS_JOINED_FILE_DIFFERS = 179,
    IDS_CHECKSUM_LINE_REFUSED = 180,
    IDS_ONLY_WITH_SPLIT = 181,
    IDS_USAGE_WRITE_CHECKSUMS = 182,
    IDS_JOIN_PARTLY_CHECKED = 190,
    IDS_PARTS_CHECKED = 191,
    IDS_PART_AND_WHOLE_HAVE_NO_LINE = 192,
    IDS_PARTS_AND_WHOLE_HAVE_NO_LINE = 193,
    IDS_WHOLE_HAS_NO_LINE = 194,
    IDS_JOIN_NOT_CHECKED = 195,
    IDS_LIST_DISAGREES = 196,
    IDS_PART_MISSING_BY_SIZE = 197,
    IDS_PARTS_MISSING_BY_SIZE = 198,
    IDS_LIST_OLDER_THAN_PARTS = 199,
    IDS_LIST_MATCHES_NO_PART = 200,
    IDS_JOINED_UNCHECKED = 201,
    IDS_LIST_SIGNATURE_NOT_CHECKED = 210,
    IDS_CHECK_OTHER_ALGORITHM = 211,
    IDS_FILES_CHOSEN = 212,
    IDS_FILES_AND_FOLDERS_CHOSEN = 213,
    IDS_LIST_CHOOSER_TITLE = 214,
    IDS_LIST_FILTER = 215,
    IDS_REPLACE_FILE = 216,
    IDS_DEFAULT_LIST_NAME = 217,
    IDS_LIST_WRITTEN = 218,
    IDS_LIST_SKIPPED = 219,
    IDS_LIST_UNREADABLE = 220,
    IDS_EXPECTED_FOR_ONE_FILE = 221,
    IDS_COUNTING_FILES = 222,
    IDS_READING_FILE = 223,
    IDS_CHECK_COUNTS = 224,
    IDS_CHECK_UNLISTED_COUNT = 225,
    IDS_CHECK_UNLISTED = 226,
    IDS_REPORT_CHOOSER_TITLE = 227,
    IDS_REPORT_FILTER = 228,
    IDS_DEFAULT_REPORT_NAME = 229,
    IDS_ONLY_WITH_CHECK = 230,
    IDS_USAGE_OUTPUT = 231,
    IDS_USAGE_REPORT_UNLISTED = 232,
    IDS_PRESET_NONE = 240,
    IDS_PRESET_FAT32 = 241,
    IDS_PRESET_CD = 242,
    IDS_PRESET_DVD = 243,
    IDS_PRESET_DVD_DL = 244,
    IDS_PRESET_BD = 245,
    IDS_PRESET_EMAIL = 246,
    IDS_CONFIRM_EQUAL_PARTS = 247,
    IDS_CONFIRM_FEWER_PARTS = 248,
    IDS_CONFIRM_ONE_PART = 249,
    IDS_PART_COUNT_RANGE = 250,
    IDS_PARTS_EXCEED_BYTES = 251,
    IDS_ROOM_SHORT = 252,
    IDS_FILE_TOO_LARGE_FOR_VOLUME = 253,
    IDS_USAGE_PARTS = 254,
    IDS_USAGE_SIZE = 255,
    IDS_NOT_A_PART_SIZE = 256,
    IDS_OPTIONS_EXCLUSIVE = 257,
};

// The text of a number, or the empty text when the catalogue has no such number.
std::string LoadString(int id);

namespace detail {
std::string FormatPrintf(const char* format, ...);

template <typename T>
auto PrintfArgument(const T& value)
{
    if constexpr (std::is_same_v<T, std::string>)
        return value.c_str();
    else
        return value;
}
} // namespace detail

// Fills a format text printf-style: %d takes an int, %s a path, %llu an
// unsigned long long.
template <typename... Args>
std::string FormatString(int id, const Args&... args)
{
    return detail::FormatPrintf(LoadString(id).c_str(), detail::PrintfArgument(args)...);
}

// Shows a catalogue text in a box with no owner window; returns IDOK or
// IDCANCEL, or for MB_YESNO IDYES or IDNO.
int ShowMessage(const std::string& text, int captionId, unsigned flags);
int ShowMessage(int textId, int captionId, unsigned flags);

class CFileException;

// "Fail to open file %s!", "Fail to read file %s!" or "Fail to write file
// %s!" with the path, then the system's reason on a line of its own; or "The
// file %s changed while it was being read!"; as an "Error" box.
void ShowFileError(const CFileException& error);
// A catalogue text, then the file and the system's reason on lines of their
// own, or the text that says the file changed.
void ShowFileError(int textId, const CFileException& error, int captionId = IDS_CAPTION_ERROR);
