/*
 * Builds a table stored column by column and writes it as comma-separated text. Rows are appended
 * to all columns at once to keep them equally long, then joined line by line and saved with CR LF
 * endings.
 */
#include "meter/export/CsvColumns.h"

#include "platform/posix/FileUtils.h"

void AppendEmptyRow(CsvColumns& table)
{
  for (std::vector<std::string>& column : table)
    column.emplace_back();
}

// Missing cells stay empty and surplus ones are dropped.
void AppendRow(CsvColumns& table, std::initializer_list<std::string> cells)
{
  AppendEmptyRow(table);
  size_t c = 0;
  for (const std::string& cell : cells)
    if (c < table.size())
      table[c++].back() = cell;
}

void AppendRow(CsvColumns& table, const std::vector<std::string>& cells)
{
  AppendEmptyRow(table);
  for (size_t c = 0; c < cells.size() && c < table.size(); ++c)
    table[c].back() = cells[c];
}

std::string CsvColumnsText(const CsvColumns& table)
{
  std::string text;
  if (table.empty())
    return text;
  // The first column alone sets the row count.
  const size_t rows = table[0].size();
  for (size_t i = 0; i < rows; ++i)
  {
    for (size_t c = 0; c < table.size(); ++c)
    {
      const std::string& cell = i < table[c].size() ? table[c][i] : std::string();
      // The first empty cell ends its line: "a", "", "c" yields just "a".
      if (cell.empty())
        break;
      if (c != 0)
        text += ',';
      text += cell;
    }
    text += '\n';
  }
  return text;
}

// Expects bare line feeds; an existing CR LF would gain a second CR.
std::string WithCrLf(const std::string& text)
{
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text)
  {
    if (c == '\n')
      out += '\r';
    out += c;
  }
  return out;
}

bool WriteTextFile(const std::string& path, const std::string& text)
{
  if (path.empty())
    return false;
  return SaveTextFileSafely(FileRetryTiming{}, path, WithCrLf(text), false);
}

bool WriteCsvColumns(const std::string& path, const CsvColumns& table)
{
  return WriteTextFile(path, CsvColumnsText(table));
}
