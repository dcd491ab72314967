#pragma once
// The list-building layer of the drop-down button, from which every concrete menu derives:
// headers, entries with one text or with separate list and button texts, and text changes by id.
// GUI thread.

#include <string>

#include "meter/controls/QuorvanDropDownMenu.h"

class QuorvanDropDownMenuControlBase : public QuorvanDropDownMenu
{
public:
  using QuorvanDropDownMenu::QuorvanDropDownMenu;

  // An open header with id -1; returns its index in the list.
  int AddHeader(const std::string& text);
  // A header with its own id, open or folded (the preset menu's groups).
  void AddGroupHeader(int id, const std::string& text, bool open);
  void AddItem(int id, const std::string& text);
  void AddItem(int id, const std::string& listText, const std::string& buttonText);
  void AddItemWithButtonText(int id, const std::string& listText, const std::string& buttonText);
  // Both texts of the entry with that id; false (nothing changed) when there is none.
  bool SetItemText(int id, const std::string& text);
  bool SetItemTexts(int id, const std::string& listText, const std::string& buttonText);
};
