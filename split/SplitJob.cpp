#include "split/SplitJob.h"

#include "core/Catalogue.h"
#include "core/LargeFile.h"
#include "platform/MessageBox.h"
#include "split/SplitNames.h"

#include <optional>

unsigned SplitThreadProc(const SplitJobInputs& inputs)
{
    const std::string basePath = SplitBasePath(inputs.strOutputDir, inputs.strInputFile);
    const auto tooManyParts = [] {
        ShowMessage(FormatString(IDS_TOO_MANY_PARTS, static_cast<int>(MAX_SPLIT_PARTS)), IDS_CAPTION_ERROR,
                    MB_ICONINFORMATION);
        return 1u;
    };
    // Parts of no bytes would never hold the file, whoever asks for them.
    if (inputs.ullPartSize == 0)
        return tooManyParts();

    CLargeFile source;
    CFileException openError;
    if (!source.Open(inputs.strInputFile, CFile::openReadExclusive, &openError)) {
        ShowFileError(IDS_SOURCE_OPEN_FAILED, openError);
        return 1;
    }

    // The source's length, or nothing once the person is told why there is none.
    const auto measure = [&source]() -> std::optional<std::uint64_t> {
        try {
            return source.GetLength();
        } catch (const CFileException& error) {
            ShowFileError(error);
            return std::nullopt;
        }
    };
    const std::optional<std::uint64_t> length = measure();
    if (!length)
        return 1;
    const std::uint64_t partCount = *length / inputs.ullPartSize + (*length % inputs.ullPartSize != 0 ? 1 : 0);
    if (partCount > MAX_SPLIT_PARTS)
        return tooManyParts();
    if (ShowMessage(FormatString(IDS_CONFIRM_SPLIT, static_cast<int>(partCount)), IDS_CAPTION_PROMPT, MB_OKCANCEL)
        != IDOK)
        return 1;
    // The parts counted must still be the source's: it may change while the question is open.
    const std::optional<std::uint64_t> lengthNow = measure();
    if (!lengthNow)
        return 1;
    if (*lengthNow != *length) {
        ShowFileError(CFileException::Changed(inputs.strInputFile));
        return 1;
    }

    source.m_ullPartSize = inputs.ullPartSize;
    const OperationResult result =
        source.SplitFile(static_cast<std::uint32_t>(partCount), basePath, inputs.hWnd);
    // The source stays open, and locked, until the result box is dismissed.
    switch (result) {
    case OP_SUCCESS:
        ShowMessage(IDS_SPLIT_SUCCEEDED, IDS_CAPTION_PROMPT, MB_ICONINFORMATION);
        return 0;
    case OP_CANCELLED:
        return 1;
    case OP_CREATE_FAILED:
        ShowFileError(IDS_CREATE_FAILED, *source.GetIoError());
        return 1;
    // A split opens no second file and compares nothing: every other result is a file error.
    case OP_OPEN_FAILED:
    case OP_FILES_DIFFER:
    case OP_IO_FAILED:
        ShowFileError(*source.GetIoError());
        return 1;
    }
    return 1;
}
