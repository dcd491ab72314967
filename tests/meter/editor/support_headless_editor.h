#pragma once
// The meter's editor over the headless platform, for the tests that open its window.

#include "meter/Quorvan_Meter.h"
#include "tests/support/HeadlessPlatform.h"
#include "WDL/IPlug/graphics/IGraphicsWin.h"

class NoSizeValues : public IPlugGuiSizeValues
{
public:
  int NGuiSizeValues() const override { return 0; }
  IParam* GetGuiSizeValue(int) override { return nullptr; }
};

// Controls reach their editor through the plug-in, so the meter's own window-less editor is
// replaced by one over the headless platform (the frame's resize control goes with the old one).
IGraphicsWin* AttachHeadlessEditor(Quorvan_Meter& meter, HeadlessPlatform& platform, NoSizeValues& sizeValues);
