/*
 * Builds file errors whose message is composed once, at construction. A system number is first
 * turned into text and handed to the text constructor; InUse and Changed go there directly, so
 * their number stays 0.
 */
#include "platform/File.h"

#include "platform/SystemError.h"

CFileException::CFileException(Cause cause, std::string path, int error)
    : CFileException(cause, std::move(path), SystemErrorText(error))
{
    m_error = error;
}

CFileException::CFileException(Cause cause, std::string path, std::string reason)
    : m_cause(cause), m_path(std::move(path)), m_reason(std::move(reason))
{
    static constexpr const char* kVerbs[] = {"open ", "read ", "write ", "changed "};
    // The message is stored because what() returns a pointer into it.
    m_what = kVerbs[cause] + m_path + ": " + m_reason;
}

CFileException CFileException::InUse(std::string path)
{
    return CFileException(openError, std::move(path), std::string("The file is in use"));
}

CFileException CFileException::Changed(std::string path)
{
    return CFileException(changedError, std::move(path), std::string());
}
