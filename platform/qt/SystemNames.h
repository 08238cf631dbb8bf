// Paths as the system gives them, bytes, found again behind the text the
// toolkit shows for them. On Linux a name that is not UTF-8 shows each stray
// byte as U+FFFD, and that text names another file, or none.
#pragma once

#include <QString>

#include <optional>
#include <string>

class QUrl;

// The bytes of the path a chooser gives as this text. A name in it that shows
// a stray byte is looked for in its folder, where exactly one name must show
// so; a name that is not there (typed for a new file) is taken as written.
// None when several names there show alike: which one was chosen is unknown.
std::optional<std::string> ChosenSystemPath(const QString& shown);

// The bytes of a dropped local file's path, as the file manager sent them.
std::string DroppedSystemPath(const QUrl& url);
