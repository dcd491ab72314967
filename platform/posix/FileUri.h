#pragma once
// file:// URIs and text/uri-list, as file managers put them in a drop or on the clipboard.

#include <string>
#include <vector>

// "file://" + the path with every byte but unreserved characters and "/" percent-encoded.
std::string PathToFileUri(const std::string& absolutePath);

// The local path of a file URI: "file:///p", "file://localhost/p" or "file://<this host>/p"
// (percent-decoded). False for other schemes, other hosts, relative paths or a decoded NUL.
bool FileUriToPath(const std::string& uri, std::string& path);

// The value of one hexadecimal digit, or -1.
int HexDigitValue(char c);

// The entries of a text/uri-list body (CR LF or LF separated, "#" lines are comments), in order.
std::vector<std::string> ParseUriList(const std::string& body);
