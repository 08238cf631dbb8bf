/*
 * Recovers the byte form of paths from a chooser's text or a dropped URL. ChosenSystemPath
 * rebuilds the path name by name and searches a folder only for names showing U+FFFD.
 */
#include "platform/qt/SystemNames.h"

#include <QByteArray>
#include <QFile>
#include <QUrl>

#include <filesystem>
#include <system_error>
#include <vector>

std::optional<std::string> ChosenSystemPath(const QString& shown)
{
    std::string path;
    const QStringList names = shown.split(QLatin1Char('/'));
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        // Taken before the slash is added. For "/a/b" the folders are "", "/" and "/a"; an empty
        // one is searched as ".".
        const std::string folder = path.empty() && i > 0 ? "/" : path;
        if (i > 0)
            path += '/';
        if (!name.contains(QChar::ReplacementCharacter)) {
            path += QFile::encodeName(name).toStdString();
            continue;
        }
        std::vector<std::string> alike;
        std::error_code error;
        // An unreadable folder sets error and yields no entries, so the name is taken as written.
        for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
            const std::string own = entry.path().filename().string();
            if (QFile::decodeName(QByteArray::fromStdString(own)) == name)
                alike.push_back(own);
        }
        if (alike.size() > 1)
            return std::nullopt;
        path += alike.empty() ? QFile::encodeName(name).toStdString() : alike.front();
    }
    return path;
}

// Full encoding leaves plain ASCII, so toLatin1 loses nothing and "%FF" becomes the single byte
// 0xFF.
std::string DroppedSystemPath(const QUrl& url)
{
    // Decoded as text, a stray byte's escape would become U+FFFD: the bytes are unescaped as bytes.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}
