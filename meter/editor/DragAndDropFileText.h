#pragma once
// The graph panel's two centred lines about the file the meter last analysed: a summary and
// the file's name. The "i" beside the summary opens, while hovered, a panel above the control
// with the channel configuration and each channel's file path.
//
// The texts live in the measurement state (MeasurementStateExtras), where the state reader and
// the file job write them under the plug-in's spin lock and every measurement reset empties
// them. The control keeps one copy for the GUI thread, taken under that lock at its tick when
// the state's texts differ from it. GUI thread only.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "WDL/IPlug/graphics/IControl.h"
#include "qgraphics/ShortenedText.h"

#include <string>

class EditorEffectQueue;
class Quorvan_Meter;
class RecursiveSpinLock;
struct MeasurementStateExtras;

class DragAndDropFileText : public IControl, public QuorvanIGraphicsGlobal
{
public:
  // The panel's top never lies above this line.
  static constexpr float kPanelTopLimit = 26.f;
  static constexpr float kShortenRatio = 0.2f;

  DragAndDropFileText(Quorvan_Meter* plugin, const RectF& rect, const AnimationClock& clock = AnimationClock::Steady());
  ~DragAndDropFileText() override;

  // Empties the five shown texts (the state's own are emptied by the measurement reset).
  void ClearText();

  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // The theme's panel colours, a posted kClearFileTexts, then the state's texts when they changed.
  void OnTick() override;
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
  void OnAttached() override;

  const std::string& GetName() const { return mName; }
  const std::string& GetSummary() const { return mSummary; }
  const std::string& GetChannelNames() const { return mChannelNames; }
  const std::string& GetFilePaths() const { return mFilePaths; }
  const std::string& GetConfiguration() const { return mConfiguration; }
  int GetLineCount() const { return mLineCount; }
  const std::string& GetFittedPaths() const { return mFittedPaths; }
  const RectF& GetIconRect() const { return mIcon; }
  // The panel's box as last drawn; meaningful while the panel is shown.
  const RectF& GetPanelRect() const { return mPanel; }
  bool IsPanelShown() const { return mPanelShown; }
  // The font size of the panel last drawn: 15, or 13 for 15 lines and more.
  float GetPanelFontSize() const { return mPanelFontSize; }
  ControlAnimation& Hover() { return mHover; }
  ControlAnimation& Fade() { return mFade; }

private:
  void TakeStateTexts();
  void DrawPanel(IGraphics& graphics, double a);

  std::string mFittedPaths;
  RectF mFittedFor;
  bool mRefit = false;
  int mLineCount = 0;
  bool mPanelShown = false;
  RectF mUpperHalf;
  RectF mLowerHalf;
  RectF mIcon;
  std::string mName;
  std::string mSummary;
  std::string mChannelNames;
  std::string mFilePaths;
  std::string mConfiguration;
  CachedText mNameFit;
  CachedMultilineText mPathFit;
  ColorARGB mPanelBackground{255, 54, 60, 69};
  ColorARGB mPanelText{255, 29, 31, 35};
  ControlAnimation mHover;
  ControlAnimation mFade;

  // Where the texts come from; not owned.
  MeasurementStateExtras* mExtras = nullptr;
  RecursiveSpinLock* mLock = nullptr;
  EditorEffectQueue* mEffects = nullptr;
  RectF mPanel;
  float mPanelFontSize = 15.f;
};
