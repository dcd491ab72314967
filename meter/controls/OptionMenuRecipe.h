#pragma once
// What every option menu of the settings and export pages shares, and a menu built from a
// table: a title header, the entries, the look, the global save after every accepted choice and
// the theme colours at every redraw check. GUI thread.

#include <span>
#include <string>

#include "meter/controls/QuorvanDropDownMenuControlBase.h"

class IPlugBase;

// The title header first, then the look: placeholder "ERROR", button text 15 and list text 13,
// list as wide as the button, first row at the button's top, a faint white body, and the side
// label at size 12 when one is given.
void ApplyOptionMenuRecipe(QuorvanDropDownMenuControlBase& menu, const char* title, const char* sideLabel);

struct OptionMenuEntry
{
  int id;
  const char* listText;
  const char* buttonText = nullptr; // null: the list text
};

// The shared selection bodies of the option menus.
enum class OptionSelect
{
  kAccept,
  kRedrawAll,
  kMarkDirty
};

struct OptionMenuTable
{
  int paramIdx;
  const char* title;
  std::span<const OptionMenuEntry> entries;
  const char* sideLabel; // null: none
  OptionSelect onSelect;
};

class OptionDropDownMenu : public QuorvanDropDownMenuControlBase
{
public:
  OptionDropDownMenu(IPlugBase* plug, const RectF& rect, const OptionMenuTable& table);

  bool OnSelect(int id) override;
  void AfterSelect() override { SaveGlobalSetting(); }
  void UpdateStyle() override { ApplyThemeColours(); }

private:
  OptionSelect mOnSelect;
};
