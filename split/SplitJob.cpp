#include "split/SplitJob.h"

#include "core/Catalogue.h"
#include "core/ChecksumList.h"
#include "core/LargeFile.h"
#include "core/PartNames.h"
#include "core/SetSums.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "split/SplitNames.h"

#include <optional>

namespace {

// Writes the checksum file a line at a time: a part's once it is whole, the
// whole file's once the split has succeeded.
class ChecksumWriter : public SetSums {
public:
    ChecksumWriter(CFile& list, const std::string& basePath) : SetSums(DigestAlgorithm::SHA256), m_list(list), m_base(basePath) {}

    void Finish() { WriteLine(WholeDigits(), PathFindFileName(m_base)); }

protected:
    bool PartSummed(std::size_t index, const std::string& digits) override
    {
        WriteLine(digits, PathFindFileName(PartPath(m_base, static_cast<std::uint32_t>(index + 1))));
        return true;
    }

private:
    // As sha256sum writes it: a name with a backslash or a line break is
    // escaped, and its line starts with a backslash.
    void WriteLine(const std::string& digits, const std::string& name)
    {
        const std::string line = ChecksumLine(digits, name);
        m_list.Write(line.data(), line.size());
    }

    CFile& m_list;
    std::string m_base;
};

// What the person is asked before a split of length bytes into parts of
// partSize: the count alone, as always, unless the size was not typed and
// the count alone would not tell what the parts are.
std::string SplitQuestion(const SplitJobInputs& inputs, std::uint64_t length, std::uint64_t partSize,
                          std::uint64_t partCount)
{
    const auto bytes = [](std::uint64_t value) { return static_cast<unsigned long long>(value); };
    const int pieces = static_cast<int>(partCount);
    const std::uint64_t last = length - (partCount - 1) * partSize;
    if (inputs.nPartCount != 0 && partCount == inputs.nPartCount)
        return FormatString(IDS_CONFIRM_EQUAL_PARTS, pieces, bytes(partSize), bytes(last));
    if (inputs.nPartCount != 0)
        return FormatString(IDS_CONFIRM_FEWER_PARTS, static_cast<int>(inputs.nPartCount), bytes(length), pieces,
                            bytes(partSize), bytes(last));
    if (inputs.bPresetSize && partCount == 1)
        return FormatString(IDS_CONFIRM_ONE_PART, bytes(length), bytes(partSize));
    return FormatString(IDS_CONFIRM_SPLIT, pieces);
}

} // namespace

unsigned SplitThreadProc(const SplitJobInputs& inputs)
{
    const std::string basePath = SplitBasePath(inputs.strOutputDir, inputs.strInputFile);
    const auto tooManyParts = [] {
        ShowMessage(FormatString(IDS_TOO_MANY_PARTS, static_cast<int>(MAX_SPLIT_PARTS)), IDS_CAPTION_ERROR,
                    MB_ICONINFORMATION);
        return 1u;
    };
    // Parts of no bytes would never hold the file, whoever asks for them.
    if (inputs.ullPartSize == 0 && inputs.nPartCount == 0)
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
    if (*length < inputs.nPartCount) {
        ShowMessage(FormatString(IDS_PARTS_EXCEED_BYTES, static_cast<unsigned long long>(*length),
                                 static_cast<int>(inputs.nPartCount)),
                    IDS_CAPTION_ERROR, MB_ICONINFORMATION);
        return 1;
    }
    const std::uint64_t partSize = inputs.nPartCount != 0 ? EqualPartSize(*length, inputs.nPartCount) : inputs.ullPartSize;
    const std::uint64_t partCount = PartCount(*length, partSize);
    if (partCount > MAX_SPLIT_PARTS)
        return tooManyParts();
    if (!CheckRoom(SplitWrite(inputs.strOutputDir, basePath, *length, partSize)))
        return 1;
    if (ShowMessage(SplitQuestion(inputs, *length, partSize, partCount), IDS_CAPTION_PROMPT, MB_OKCANCEL) != IDOK)
        return 1;
    // The parts counted must still be the source's: it may change while the question is open.
    const std::optional<std::uint64_t> lengthNow = measure();
    if (!lengthNow)
        return 1;
    if (*lengthNow != *length) {
        ShowFileError(CFileException::Changed(inputs.strInputFile));
        return 1;
    }

    // The list is written under a name no join takes (NAME.sha256.partial)
    // and given its own only once the split has succeeded: a split that
    // stops leaves nothing a join could take for the list of its parts. A
    // list an earlier split left under that name is emptied before the first
    // part is written: it vouches for none of the parts this one writes.
    const std::string listPath = basePath + ".sha256";
    const std::string partialPath = listPath + ".partial";
    // Opened emptied, and not the source, or false once the person is told why not.
    const auto openEmptied = [&](CFile& file, const std::string& path) {
        CFileException error;
        if (!file.Open(path, CFile::openCreateExclusive | CFile::modeNoTruncate, &error)) {
            ShowFileError(IDS_CREATE_FAILED, error);
            return false;
        }
        try {
            if (file.GetIdentity() == source.GetIdentity()) {
                ShowFileError(IDS_CREATE_FAILED, CFileException::SameFile(path, inputs.strInputFile));
                return false;
            }
            file.SetLength(0);
        } catch (const CFileException& listError) {
            ShowFileError(listError);
            return false;
        }
        return true;
    };
    CFile list;
    std::optional<ChecksumWriter> writer;
    if (inputs.bWriteChecksums) {
        if (EntryAt(listPath).kind != PathEntry::Missing) {
            CFile earlier;
            if (!openEmptied(earlier, listPath))
                return 1;
            try {
                earlier.Close();
            } catch (const CFileException& error) {
                ShowFileError(error);
                return 1;
            }
        }
        if (!openEmptied(list, partialPath))
            return 1;
        writer.emplace(list, basePath);
        source.m_pCopyWatcher = &*writer;
    }

    source.m_ullPartSize = partSize;
    const OperationResult result =
        source.SplitFile(static_cast<std::uint32_t>(partCount), basePath, inputs.hWnd);
    // The source stays open, and locked, until the result box is dismissed.
    switch (result) {
    case OP_SUCCESS:
        // The list is on the disk with the parts, under its own name, before
        // the split is said to have succeeded.
        if (writer) {
            try {
                writer->Finish();
                list.Flush();
                list.Close();
                RenameOver(partialPath, listPath);
            } catch (const CFileException& error) {
                ShowFileError(error);
                return 1;
            }
        }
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
