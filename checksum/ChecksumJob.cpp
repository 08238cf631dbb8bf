#include "checksum/ChecksumJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"

unsigned ChecksumThreadProc(const ChecksumJobInputs& inputs)
{
    constexpr bool kFromFile = true;
    constexpr bool kUpperCase = true;
    CLargeFile file;
    CFileException openError;
    if (!file.Open(inputs.strFile, CFile::openReadExclusive, &openError)) {
        ShowFileError(IDS_FILE_OPEN_FAILED, openError);
        return 1;
    }
    char digest[33] = {};
    if (file.CalculateMD5(inputs.hWnd, inputs.strFile, kFromFile, kUpperCase, digest) != 0) {
        ShowMessage(IDS_CHECKSUM_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        SendDigest(inputs.hWnd, digest);
        return 0;
    }
    if (const auto& error = file.GetIoError()) {
        ShowFileError(IDS_CHECKSUM_FAILED, *error, IDS_CAPTION_PROMPT);
    } else {
        ShowMessage(IDS_CHECKSUM_FAILED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
    }
    return 1;
}
