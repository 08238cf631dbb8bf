#include "split/SplitJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"
#include "split/SplitNames.h"

unsigned SplitThreadProc(const SplitJobInputs& inputs)
{
    const std::string basePath = SplitBasePath(inputs.strOutputDir, inputs.strInputFile);

    CLargeFile source;
    if (!source.Open(inputs.strInputFile, CFile::openReadExclusive)) {
        ShowMessage(IDS_SOURCE_OPEN_FAILED, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return 1;
    }

    std::uint64_t partCount = 0;
    try {
        const std::uint64_t length = source.GetLength();
        partCount = length / inputs.ullPartSize + (length % inputs.ullPartSize != 0 ? 1 : 0);
    } catch (const CFileException& error) {
        ShowFileError(error);
        return 1;
    }
    if (partCount > MAX_SPLIT_PARTS) {
        ShowMessage(FormatString(IDS_TOO_MANY_PARTS, static_cast<int>(MAX_SPLIT_PARTS)), IDS_CAPTION_ERROR,
                    MB_ICONINFORMATION);
        return 1;
    }
    if (ShowMessage(FormatString(IDS_CONFIRM_SPLIT, static_cast<int>(partCount)), IDS_CAPTION_PROMPT, MB_OKCANCEL)
        != IDOK)
        return 1;

    source.m_ullPartSize = inputs.ullPartSize;
    const OperationResult result =
        source.SplitFile(static_cast<std::uint32_t>(partCount), basePath, inputs.hWnd);
    // The source stays open, and locked, until the result box is dismissed.
    switch (result) {
    case OP_CANCELLED:
        return 1;
    case OP_CREATE_FAILED:
        ShowMessage(IDS_CREATE_FAILED, IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return 1;
    case OP_IO_FAILED:
        ShowFileError(*source.GetIoError());
        return 1;
    default:
        ShowMessage(IDS_SPLIT_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return 0;
    }
}
