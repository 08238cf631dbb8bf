#include "checksum/ChecksumJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

void ChecksumThreadProc(const ChecksumJobInputs& inputs)
{
    CLargeFile file;
    CFileException openError;
    if (!file.Open(inputs.strFile, CFile::openReadExclusive, &openError)) {
        ShowFileError(IDS_FILE_OPEN_FAILED, openError);
        return;
    }
    char digest[33] = {};
    if (file.CalculateMD5(inputs.hWnd, inputs.strFile, true, true, digest) != 0) {
        ShowMessage(IDS_CHECKSUM_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        // Sent, so the dialog copies the text while it is still here; to a
        // closed dialog it goes nowhere.
        SendMessage(inputs.hWnd, WM_OPERATION_STATE, reinterpret_cast<WPARAM>(digest), 0);
    } else if (const auto& error = file.GetIoError()) {
        ShowFileError(IDS_CHECKSUM_FAILED, *error, IDS_CAPTION_PROMPT);
    } else {
        ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
    }
}
