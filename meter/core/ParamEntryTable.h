#pragma once

#include "meter/core/ParameterIndex.h"

#include <array>
#include <cstddef>
#include <initializer_list>

// One entry per parameter, null where a parameter has none; filled by lists of parameters that
// share an entry. The parameter-change sides keep one each (ParamChangeCore,
// ParamChangeEditorBinder).
template <class Entry> class ParamEntryTable
{
public:
  ParamEntryTable& Set(std::initializer_list<int> params, Entry entry)
  {
    for (int index : params)
      mEntries[static_cast<std::size_t>(index)] = entry;
    return *this;
  }
  template <std::size_t N> ParamEntryTable& SetEach(const int (&params)[N], Entry entry)
  {
    for (int index : params)
      mEntries[static_cast<std::size_t>(index)] = entry;
    return *this;
  }

  // Null also for an index that is no parameter.
  Entry operator[](int index) const
  {
    return index >= 0 && index < Param::kCount ? mEntries[static_cast<std::size_t>(index)] : nullptr;
  }

private:
  std::array<Entry, Param::kCount> mEntries{};
};
