#include "compare/CompareJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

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
        ShowMessage(IDS_FILES_DIFFER, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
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
