#pragma once
// The standard folders of the desktop and the names of the running program and module.

#include <string>

// The XDG user folder of that key ("DESKTOP", "DOCUMENTS") from user-dirs.dirs in the per-user
// configuration folder ($XDG_CONFIG_HOME, else ~/.config), else ~/<fallbackName>. No trailing "/".
std::string GetXdgUserFolder(const std::string& key, const std::string& fallbackName);
std::string GetDesktopFolderPath();   // "DESKTOP", else ~/Desktop
std::string GetDocumentsFolderPath(); // "DOCUMENTS", else ~/Documents

// The value of one key in a user-dirs.dirs body ("$HOME/..." expanded, quotes removed); empty when
// the key is absent or the value is neither absolute nor under $HOME.
std::string ParseXdgUserDirs(const std::string& body, const std::string& key, const std::string& home);

// The running program's folder with a trailing "/" (empty when unknown).
std::string GetProgramFolderPath();
// The folder, with a trailing "/", of the loaded file (program or shared library) that holds the
// given address: a plug-in passes an address of its own code.
std::string GetModuleFolderPath(const void* addressInModule);
// The file name of the program that runs this process (the plug-in's host), without its folder.
std::string GetHostExecutableName();
