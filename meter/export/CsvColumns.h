#pragma once
// The in-memory table of the CSV and log exports, and the writers of the export's text files
// (UTF-8 with CR LF line ends, as the peers that read them expect).

#include <initializer_list>
#include <string>
#include <vector>

// An ordered list of columns of UTF-8 cells; every column has the same number of cells.
// Row i is cell i of every column.
using CsvColumns = std::vector<std::vector<std::string>>;

// Appends one empty cell to every column.
void AppendEmptyRow(CsvColumns& table);
// Appends a row holding these cells from column 0 on (at most one per column).
void AppendRow(CsvColumns& table, std::initializer_list<std::string> cells);
void AppendRow(CsvColumns& table, const std::vector<std::string>& cells);
// The file text: per row the cells from column 0 up to the first empty one, joined by ",",
// and a line end ("\n"; the file writers turn it into CR LF).
std::string CsvColumnsText(const CsvColumns& table);
// The text with every "\n" written as CR LF.
std::string WithCrLf(const std::string& text);
// Writes the text with CR LF line ends to a temporary file beside the path and renames it over
// the path, so a failed write (full disk, missing folder, no permission) leaves no truncated
// file; false on any failure.
bool WriteTextFile(const std::string& path, const std::string& text);
bool WriteCsvColumns(const std::string& path, const CsvColumns& table);
