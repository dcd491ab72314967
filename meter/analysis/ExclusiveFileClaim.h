#pragma once

#include <string>

enum class FileClaim
{
  Claimed,
  // Every " (N)" is taken, or the folder cannot tell which names are free.
  NoFreeName,
  // The name is free but cannot be created (no folder, no permission, full disk).
  Failed,
};

// Makes path name a new empty file: the first free name of MakeUniqueFilePath, created with an
// exclusive create so that nothing another writer made in between is ever replaced (a name
// taken meanwhile moves on to the next number). path is changed only when Claimed.
FileClaim ClaimUniqueFile(std::string& path);

// Creates a new file in path's folder (".normalizing-", a random part, ".part"), exclusively,
// for writing; returns its descriptor and sets tempPath, or -1.
int CreateTemporaryBeside(const std::string& path, std::string& tempPath);
