/*
 * Turns catalogue numbers into text, fills in arguments and shows the result. The message
 * functions all end in the one ShowMessage that takes a finished text, and a number without an
 * entry yields an empty text rather than a failure.
 */
#include "core/Catalogue.h"

#include "core/CatalogueData.h"
#include "platform/File.h"
#include "platform/MessageBox.h"

#include <cstdarg>
#include <cstdio>

std::string LoadString(int id)
{
    const auto& entries = CatalogueEntries();
    const auto entry = entries.find(id);
    return entry == entries.end() ? std::string() : std::string(entry->second);
}

std::string detail::FormatPrintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The measuring pass uses up its argument list, so the writing pass needs one of its own.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A failed or empty format gives an empty text. For "%d" with 42 the length is 2, and the
    // closing zero lands on the string's own terminator.
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

int ShowMessage(const std::string& text, int captionId, unsigned flags)
{
    return MessageBox(text, LoadString(captionId), flags);
}

int ShowMessage(int textId, int captionId, unsigned flags)
{
    return ShowMessage(LoadString(textId), captionId, flags);
}

void ShowFileError(const CFileException& error)
{
    // Indexed by the cause, so the order must follow CFileException's numbering.
    static constexpr int kTexts[] = {IDS_NAMED_OPEN_FAILED, IDS_READ_FAILED, IDS_WRITE_FAILED, IDS_FILE_CHANGED};
    std::string text = FormatString(kTexts[error.GetCause()], error.GetPath());
    if (error.GetCause() != CFileException::changedError)
        text += "\n" + error.GetReason();
    ShowMessage(text, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
}

void ShowFileError(int textId, const CFileException& error, int captionId)
{
    const std::string detail = error.GetCause() == CFileException::changedError
        ? FormatString(IDS_FILE_CHANGED, error.GetPath())
        : error.GetPath() + "\n" + error.GetReason();
    ShowMessage(LoadString(textId) + "\n" + detail, captionId, MB_ICONINFORMATION);
}
