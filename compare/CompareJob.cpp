#include "compare/CompareJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

void CompareThreadProc(const CompareJobInputs& inputs)
{
    CLargeFile first;
    CFileException openError;
    if (!first.Open(inputs.strFirstFile, CFile::openReadExclusive, &openError)) {
        ShowFileError(IDS_FILE_OPEN_FAILED, openError);
        return;
    }
    // The first file stays locked until the result box is dismissed.
    switch (first.CompareFile(inputs.strSecondFile, inputs.hWnd)) {
    case OP_OPEN_FAILED:
        ShowFileError(IDS_FILE_OPEN_FAILED, *first.GetIoError());
        break;
    case OP_FILES_DIFFER:
        ShowMessage(IDS_FILES_DIFFER, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        break;
    case OP_CANCELLED:
        break;
    case OP_IO_FAILED:
        ShowFileError(*first.GetIoError());
        break;
    default:
        ShowMessage(IDS_NO_DIFFERENCE, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        break;
    }
}
