#pragma once
// Where per-user settings live: $XDG_CONFIG_HOME, else ~/.config, then the
// maker folder and the product folder.

#include <string>

inline constexpr const char* kMakerFolderName = "Quorvan";
inline constexpr const char* kProductFolderName = "Quorvan Meter 2";

// The user's home folder without a trailing "/": $HOME, else the password database's entry;
// empty when neither is known or the home is "/".
std::string GetHomeFolder();

// The per-user application-data folder without a trailing "/": an absolute
// $XDG_CONFIG_HOME, else $HOME/.config (the password database's home when HOME
// is unset). With allUsers, the machine-wide folder "/var/lib".
std::string GetUserAppDataFolder(bool allUsers = false);

// appData + "/" + maker + "/" + product + "/" + fileName. With createFolders the
// maker and product folders are created when missing (one level each; a
// failure shows up when the file is written).
std::string BuildSettingsFilePath(const std::string& maker, const std::string& product, const std::string& fileName,
                                  bool createFolders);
