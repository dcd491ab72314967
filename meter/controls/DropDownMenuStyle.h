#pragma once
// The look of a drop-down button and of the pop-up while it shows that button's list, and the
// text style with the caches of a control that fits its text. GUI thread.

#include <string>
#include <vector>

#include "qgraphics/TextStyle.h"
#include "qgraphics/qg_types.h"

struct DropDownMenuStyle
{
  std::string font = "OpenSans-Regular";
  std::string headerFont = "OpenSans-Bold";
  // Shown on the button when no entry has the parameter's value.
  std::string placeholder = "Choose your option";
  // The selected entry's button text; rewritten by the button's draw and by the pop-up.
  std::string title = "Choose your option";
  std::string sideLabel;
  // When not empty, shown on the button instead of the selected entry's text.
  std::string fixedLabel;
  float buttonTextSize = 0.f;
  // Rows are twice this high; also the scroll bar's width.
  float listTextSize = 0.f;
  bool showSideLabel = false;
  float sideLabelSize = 0.f;
  ColorARGB buttonFill{255, 255, 255, 255};
  ColorARGB buttonTextColor{255, 255, 255, 255};
  ColorARGB panelFill{255, 255, 255, 255};
  ColorARGB hoverFill{255, 220, 220, 220};
  ColorARGB selectedFill{255, 237, 237, 237};
  ColorARGB itemTextColor{255, 30, 30, 30};
  ColorARGB scrollTrackColor{255, 160, 160, 160};
  ColorARGB headerTextColor{255, 30, 30, 30};
  // 0 button width plus the extra width, 1 fit the widest entry, 2 the extra width only.
  int widthMode = 1;
  float extraWidth = 0.f;
  // 0 the list ends at the button's bottom, 1 centred on the button, 2 starts at its top.
  int placement = 2;
  bool showChevron = true;
  float rightInset = 0.f;
  float shadowSize = 20.f;
  float shadowOpacity = 0.15f;
  float cornerRadius = 2.f;
  float chevronOffset = 0.f;
  // The owner's action bar under the list, in row heights.
  float barHeightFactor = 1.5f;
  bool actionBar = false;
  float maximumWidth = 0.f;
  bool rowButtons = true;
  // Buttons side by side at the right end of every row, the last one at the edge.
  std::vector<float> rowButtonWidths;
  std::vector<int> noHoverIds;

  float RowButtonsWidth() const
  {
    if (!rowButtons)
      return 0.f;
    float sum = 0.f;
    for (float w : rowButtonWidths)
      sum += w;
    return sum;
  }
};

// A control's text style followed by the caches of its fitted text: the button keeps there the
// last text, size and available width it fitted and the fitted result.
struct ControlTextStyle
{
  TextStyle style;
  std::string lastText;
  std::string fittedText;
  float lastSize = -1.f;
  float lastWidth = -1.f;

  void Init()
  {
    style = TextStyle();
    style.hAlign = TextStyle::kLeft;
    lastText.clear();
    fittedText.clear();
    lastSize = -1.f;
    lastWidth = -1.f;
  }
};
