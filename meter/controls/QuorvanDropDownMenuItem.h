#pragma once
// One entry of a drop-down menu and the kinds of entry. The button owns a vector of them in
// display order; the pop-up points at that vector while it shows it. GUI thread.

#include <string>

#include "WDL/IPlug/graphics/FloatAnimation.h"

// 0 a selectable row; 1 an id the button can show that has no row in the pop-up; 3 an open
// group header; 4 a folded one (the rows after it, up to the next header, are hidden).
enum DropDownItemKind : int
{
  kDropDownItem = 0,
  kDropDownItemWithoutRow = 1,
  kDropDownHeaderOpen = 3,
  kDropDownHeaderFolded = 4
};

struct QuorvanDropDownMenuItem
{
  // Id written to the parameter when the entry is chosen; -1 for the headers of the list builder.
  int id = 0;
  std::string listText;
  std::string buttonText;
  // The kind is kept as these flags, which the menus and their tests read directly.
  bool groupHeader = false;
  bool groupOpen = true;
  bool hasRow = true;
  // The pop-up draws a small star before the row (the preset menu's default entry).
  bool defaultMark = false;
  // Driven by the pop-up: the row's hover fade and the marquee of a too-long hovered text.
  FloatAnimation hover;
  FloatAnimation marquee;
  // Filled by the pop-up's layout: measured list text, the four-blank indent under a header,
  // and how far the hovered row's text exceeds its area.
  float textWidth = 0.f;
  float indentWidth = 0.f;
  float overflow = 0.f;

  QuorvanDropDownMenuItem() = default;
  QuorvanDropDownMenuItem(int itemId, std::string list, std::string button, int kind = kDropDownItem)
      : id(itemId), listText(std::move(list)), buttonText(std::move(button))
  {
    SetKind(kind);
  }

  int Kind() const
  {
    if (groupHeader)
      return groupOpen ? kDropDownHeaderOpen : kDropDownHeaderFolded;
    return hasRow ? kDropDownItem : kDropDownItemWithoutRow;
  }
  void SetKind(int kind)
  {
    groupHeader = kind == kDropDownHeaderOpen || kind == kDropDownHeaderFolded;
    groupOpen = kind != kDropDownHeaderFolded;
    hasRow = kind != kDropDownItemWithoutRow;
  }
  bool IsHeader() const { return groupHeader; }
};
