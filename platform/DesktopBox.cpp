/*
 * Finds a message box's default answer by filling three button slots from its kind, repeating the
 * last button in spare slots, then letting the flags choose one.
 */
#include "platform/Desktop.h"

int DesktopBox::DefaultAnswer(int kindFlags)
{
  int buttons[3] = {kOk, kOk, kOk};
  switch (kindFlags & kKindMask)
  {
  case kKindOkCancel:
    buttons[1] = buttons[2] = kCancel;
    break;
  case kKindYesNoCancel:
    buttons[0] = kYes;
    buttons[1] = kNo;
    buttons[2] = kCancel;
    break;
  case kKindYesNo:
    buttons[0] = kYes;
    buttons[1] = buttons[2] = kNo;
    break;
  default:
    break;
  }
  // The third-button flag wins if both are set.
  if ((kindFlags & kDefaultButton3) != 0)
    return buttons[2];
  if ((kindFlags & kDefaultButton2) != 0)
    return buttons[1];
  return buttons[0];
}
