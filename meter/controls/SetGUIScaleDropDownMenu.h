#pragma once
// The GUI-scale menu (Param::GuiScale): its items, the choice that rescales the editor and asks
// whether to keep the new scale, and the redraw check that follows the editor's scale however it
// changed (also by a Ctrl+Alt drag of the resize corner). GUI thread.

#include <string>

#include "meter/controls/QuorvanDropDownMenuControlBase.h"

class IGraphics;
class IGraphicsResize;
class IPlugBase;

class SetGUIScaleDropDownMenu : public QuorvanDropDownMenuControlBase
{
public:
  static constexpr int kParamIdx = 61;
  static constexpr int kNumScaleIds = 13;
  static constexpr int kCustomScaleId = -1;
  static constexpr const char* kTitle = "GUI SCALING";
  static constexpr const char* kSideLabel = "GUI SCALING";
  static constexpr const char* kPlaceholder = "CUSTOM SCALING";
  // A GUI scale this close to an item's scale selects the item.
  static constexpr double kScaleMatchTolerance = 0.0001;

  // The editor and the resize control are the plug-in's, looked up at each use.
  explicit SetGUIScaleDropDownMenu(IPlugBase* plug, const RectF& rect = RectF());

  // The scale of item id (1.0 = 100 %), or a negative value for an id without one.
  static double ScaleOfId(int id);
  // The item whose scale lies within kScaleMatchTolerance, tried in rising scale order from 50 %
  // to 400 %, then 65 % and 85 %; kCustomScaleId when none does.
  static int IdOfScale(double scale);
  // The scale in whole percent; a scale a hair below a whole percent (a float's rounding) counts
  // as that percent.
  static int ScalePercent(double scale);

  // The user chose item id: remembers the scale in force, sets the item's scale (ids 0 to 12),
  // makes the resize control apply it at its next tick and, when the scale is not 100 %, asks
  // whether to keep it. Always accepts.
  bool OnSelect(int id) override;
  void AfterSelect() override { SaveGlobalSetting(); }
  // "Would you like to keep the GUI scaling of N% ?" ("WARNING", yes / no) with the GUI-scale
  // answer.
  void AskKeepScale();
  // The answer: no returns to the scale remembered by the last choice (read when the answer
  // comes) and makes the resize control apply it at its next tick; any other answer keeps the
  // new scale, and so does an answer that comes after the menu is gone.
  MessageBoxCallback MakeKeepScaleAnswer();
  // The redraw check: when the editor's scale changed since the last check, selects the item of
  // that scale (or none, with the percentage as the placeholder), stores it into Param::GuiScale
  // without telling the host, takes the parameter's normalised value and marks the menu dirty.
  // Then the list takes the theme colours.
  void UpdateStyle() override;

  double GetLastSeenScale() const { return mLastSeenScale; }
  double GetPreviousScale() const { return mPreviousScale; }

private:
  IGraphics* Editor() const;
  IGraphicsResize* Resize() const;
  // The editor's scale, else the resize control's, else 1.
  double CurrentScale() const;

  // -1 so that the first redraw check always brings Param::GuiScale in line with the scale.
  double mLastSeenScale = -1.0;
  double mPreviousScale = 1.0;
};
