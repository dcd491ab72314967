#pragma once
// The option menus of the export and normalisation pages, and the factor the export takes from
// the image-width menu. The folder menu of the normalisation has a file of its own. GUI thread.

#include "meter/controls/OptionMenuRecipe.h"

// 71.
class ExportFileTypeDropDownMenu : public OptionDropDownMenu
{
public:
  ExportFileTypeDropDownMenu(IPlugBase* plug, const RectF& rect);
};

#define QV_OPTION_MENU(Name)                                                                                           \
  class Name : public OptionDropDownMenu                                                                               \
  {                                                                                                                    \
  public:                                                                                                              \
    Name(IPlugBase* plug, const RectF& rect);                                                                         \
  };

QV_OPTION_MENU(ExportFileResolutionDropDownMenu) // 72
QV_OPTION_MENU(ExportContentDownMenu)            // 105
QV_OPTION_MENU(ExportContentDensityDropDownMenu) // 106
QV_OPTION_MENU(ExportAdjustWidthDropDownMenu)    // 179
QV_OPTION_MENU(ExcelTimeIntervalDropDownMenu)    // 76
QV_OPTION_MENU(TimeCodeFPSDropDownMenu)          // 142
QV_OPTION_MENU(NormalizeFileFormatDropDownMenu)  // 182
#undef QV_OPTION_MENU

// The image-width factor of parameter 179's value: 1 for OFF, MAX, AUTO and any id without an
// entry; 0.5 to 0.001 for AUTO 1/2 to 1/1000; 2 to 10 for MANUAL 2X to 10X.
double ExportWidthFactor(int id);
