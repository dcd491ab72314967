#pragma once
// fontconfig keeps the configuration it parsed, when cairo or the editor first looks up a font,
// for the life of the process: the leak checker is told so. Include in exactly one file of a
// test program that draws text; every other leak stays reported.

extern "C" const char* __lsan_default_suppressions()
{
  return "leak:libfontconfig.so\n";
}
