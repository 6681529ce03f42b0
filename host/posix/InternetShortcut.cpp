/*
 * Writes and reads Internet shortcut files, small INI texts whose [InternetShortcut] section holds
 * a URL line. Saving first turns the target into an address: one with a scheme is kept, drive and
 * network paths become file addresses, and the rest gets an ftp or http prefix. Loading returns
 * the stored address as it stands, without guessing again.
 */
#include "host/InternetShortcut.h"

#include "host/File.h"
#include "host/PathMapping.h"

namespace host {

namespace {

constexpr std::string_view kSection = "InternetShortcut";
constexpr std::string_view kUrlKey = "URL";

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// A scheme is a letter, then letters, digits, '+', '-' or '.', then ':'. One letter alone is a
// drive, and a host name followed by a port number ("example.com:8080/x") has none.
bool hasScheme(std::string_view target) {
    size_t colon = target.find(':');
    if (colon == std::string_view::npos || colon < 2 || !isAsciiLetter(target[0])) return false;
    for (size_t i = 1; i < colon; ++i) {
        char c = target[i];
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
    }
    size_t end = colon + 1;
    while (end < target.size() && isAsciiDigit(target[end])) ++end;
    bool port = end > colon + 1 && (end == target.size() || target[end] == '/');
    return !port;
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool isDrivePath(std::string_view target) {
    return target.size() >= 2 && isAsciiLetter(target[0]) && target[1] == ':' &&
           (target.size() == 2 || isSeparator(target[2]));
}

// The third character must not be a separator, so that a server name follows the two leading ones.
bool isUncPath(std::string_view target) {
    return target.size() >= 3 && isSeparator(target[0]) && isSeparator(target[1]) && !isSeparator(target[2]);
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsNoCase(text.substr(0, prefix.size()), prefix);
}

// A path as a file address: forward slashes, and the characters that would end or change the
// address escaped.
std::string fileUrl(std::string_view prefix, std::string_view path) {
    std::string url(prefix);
    for (char c : path) {
        if (c == '\\')
            url += '/';
        else if (c == ' ')
            url += "%20";
        else if (c == '%')
            url += "%25";
        else if (c == '#')
            url += "%23";
        else
            url += c;
    }
    return url;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::string guessUrlProtocol(std::string_view target) {
    if (hasScheme(target)) return std::string(target);
    if (isDrivePath(target)) return fileUrl("file:///", target);
    if (isUncPath(target)) return fileUrl("file://", target.substr(2));
    if (startsWithNoCase(target, "ftp.")) return "ftp://" + std::string(target);
    return "http://" + std::string(target);
}

Result saveInternetShortcut(std::string_view path, std::string_view target) {
    if (target.empty()) return Result::error(kErrorInvalidParameter, "internet shortcut without a target");
    // A line break would end the URL line and let the remainder be read as further lines. The
    // explicit length keeps the zero in the searched set.
    if (target.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return Result::error(kErrorInvalidParameter, "internet shortcut target holding a line break or a zero byte");
    std::string text = "[";
    text.append(kSection).append("]\r\n").append(kUrlKey).append("=");
    text += guessUrlProtocol(target);
    text += "\r\n";
    Result r = replaceFileContents(path, text);
    // The replacement names its temporary file; the caller knows only the shortcut.
    if (!r.ok()) return Result::error(r.code, path);
    return r;
}

Result loadInternetShortcut(std::string_view path, std::string& url) {
    std::string text;
    Result r = readFileContents(path, text);
    if (!r.ok()) return r;
    bool inSection = false;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t end = rest.find('\n');
        // Trimming also takes off the CR of a CR LF line end; a last line without a line feed is
        // taken whole.
        std::string_view line = trimmed(rest.substr(0, end));
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.front() == '[') {
            // A lone "[" fails the ']' test first, which keeps size() - 2 from wrapping below
            // zero. Any other section's heading switches inSection off again.
            inSection = line.back() == ']' && equalsNoCase(trimmed(line.substr(1, line.size() - 2)), kSection);
            continue;
        }
        size_t equals = line.find('=');
        if (!inSection || equals == std::string_view::npos || !equalsNoCase(trimmed(line.substr(0, equals)), kUrlKey))
            continue;
        url.assign(trimmed(line.substr(equals + 1)));
        return Result::success();
    }
    std::string detail(path);
    detail += ": no URL in an [InternetShortcut] section";
    return Result::error(kErrorInvalidData, detail);
}

}  // namespace host
