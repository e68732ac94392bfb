/*
 * Picks the first line of a uri-list that LocalPath accepts. LocalPath checks the file scheme,
 * ignoring case, and requires a host that is empty, localhost or this machine's name. It then
 * decodes %XX escapes byte by byte.
 */
#include "base/file_uri.h"

#include <unistd.h>

#include <cctype>

namespace {

bool IsThisHost(std::string_view host)
{
    if (host.empty() || host == "localhost")
        return true;
    char name[256] = {};
    return gethostname(name, sizeof name - 1) == 0 && host == name;
}

int HexValue(char c)
{
    return std::isdigit((unsigned char)c) ? c - '0' : std::isxdigit((unsigned char)c) ? (std::tolower(c) - 'a' + 10) : -1;
}

// The path of a file: URI; nothing for another scheme or host, or a bad escape.
std::optional<std::string> LocalPath(std::string_view uri)
{
    const std::string_view scheme = "file://";
    if (uri.size() < scheme.size() || !std::equal(scheme.begin(), scheme.end(), uri.begin(),
                                                  [](char a, char b) { return std::tolower((unsigned char)b) == a; }))
        return std::nullopt;
    uri.remove_prefix(scheme.size());
    size_t slash = uri.find('/');
    if (slash == std::string_view::npos || !IsThisHost(uri.substr(0, slash)))
        return std::nullopt;
    std::string path;
    for (size_t i = slash; i < uri.size(); i++) {
        if (uri[i] != '%') {
            path += uri[i];
            continue;
        }
        // low is read only when both digits are present and high is a hex digit, so a truncated %4
        // or a %zz refuses the whole URI.
        int high = i + 2 < uri.size() ? HexValue(uri[i + 1]) : -1, low = high >= 0 ? HexValue(uri[i + 2]) : -1;
        if (low < 0)
            return std::nullopt;
        path += (char)(high * 16 + low);
        i += 2;
    }
    if (path.find('\0') != std::string::npos)
        return std::nullopt; // no path holds a NUL, escaped or not
    return path;
}

} // namespace

std::optional<std::string> FirstLocalFile(std::string_view uriList)
{
    while (!uriList.empty()) {
        size_t end = uriList.find('\n');
        std::string_view line = uriList.substr(0, end);
        uriList.remove_prefix(end == std::string_view::npos ? uriList.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line[0] == '#')
            continue;
        // A line naming another host or scheme is skipped, and the lines after it are still tried.
        if (std::optional<std::string> path = LocalPath(line))
            return path;
    }
    return std::nullopt;
}
