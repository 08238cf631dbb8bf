#include "checksum/ChecksumJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

void ChecksumThreadProc(const ChecksumJobInputs& inputs)
{
    CLargeFile file;
    if (!file.Open(inputs.strFile, CFile::openReadExclusive)) {
        ShowMessage(IDS_FILE_OPEN_FAILED, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return;
    }
    char digest[33] = {};
    if (file.CalculateMD5(inputs.hWnd, inputs.strFile, true, true, digest) != 0) {
        ShowMessage(IDS_CHECKSUM_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        // Sent, so the dialog copies the text while it is still here; to a
        // closed dialog it goes nowhere.
        SendMessage(inputs.hWnd, WM_OPERATION_STATE, reinterpret_cast<WPARAM>(digest), 0);
    } else {
        ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
    }
}
