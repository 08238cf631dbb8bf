#include "compare/CompareJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

namespace {

// "The files are different!", then where, as far as it is known.
std::string DifferenceText(const std::optional<CompareDifference>& difference)
{
    std::string text = LoadString(IDS_FILES_DIFFER);
    if (!difference)
        return text;
    text += "\n" + FormatString(IDS_DIFFER_AT, static_cast<unsigned long long>(difference->offset));
    if (difference->shorterFile != 0)
        text += "\n" + FormatString(difference->shorterFile == 1 ? IDS_FIRST_IS_SHORTER : IDS_SECOND_IS_SHORTER,
                                    static_cast<unsigned long long>(difference->shorterLength));
    return text;
}

} // namespace

unsigned CompareThreadProc(const CompareJobInputs& inputs)
{
    CLargeFile first;
    CFileException openError;
    if (!first.Open(inputs.strFirstFile, CFile::openReadExclusive, &openError)) {
        ShowFileError(IDS_FILE_OPEN_FAILED, openError);
        return 1;
    }
    // The first file stays locked until the result box is dismissed.
    switch (first.CompareFile(inputs.strSecondFile, inputs.hWnd)) {
    case OP_SUCCESS:
        ShowMessage(IDS_NO_DIFFERENCE, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return 0;
    case OP_OPEN_FAILED:
        ShowFileError(IDS_FILE_OPEN_FAILED, *first.GetIoError());
        break;
    case OP_FILES_DIFFER:
        ShowMessage(DifferenceText(first.GetDifference()), IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return 0;
    case OP_CANCELLED:
        break;
    // A compare creates nothing: every other result is a file error.
    case OP_CREATE_FAILED:
    case OP_IO_FAILED:
        ShowFileError(*first.GetIoError());
        break;
    }
    return 1;
}
