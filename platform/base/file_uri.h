// Dropped files as the desktop names them: a text/uri-list of file: URIs.
#ifndef SOLVANE_PLATFORM_FILE_URI_H
#define SOLVANE_PLATFORM_FILE_URI_H

#include <optional>
#include <string>
#include <string_view>

// The path of the first local file in a text/uri-list (lines ending in CR LF
// or LF, '#' comments), its %XX escapes decoded to the file system's bytes;
// nothing when the list names no local file (another scheme, another host,
// plain text).
std::optional<std::string> FirstLocalFile(std::string_view uriList);

#endif
