#pragma once
// The plug-in's side of its editor: the window object and its frame (resize control, fonts,
// background), the default text style, the colour adjustments, the bars animation and the
// links to the editor's objects that parameter changes act on. The plug-in owns one; the
// controls themselves are made by the editor builder between the frame and the attach.

#include "WDL/IPlug/graphics/ControlAnimation.h"
#include "meter/editor/EditorFonts.h"
#include "meter/editor/MeterEditorLinks.h"
#include "qgraphics/TextStyle.h"
#include "platform/PlatformServices.h"
#include "qgraphics/qg_types.h"

class IGraphics;
class IGraphicsResize;
class IGraphicsWin;
class IPlugBase;

class MeterEditorHost
{
public:
  // The editor window runs over the platform given; an empty one (no loop) is the no-window platform.
  MeterEditorHost(IPlugBase& plugin, const PlatformServices& platform);
  MeterEditorHost(const MeterEditorHost&) = delete;
  MeterEditorHost& operator=(const MeterEditorHost&) = delete;

  // Creates the editor window object, records it as the plug-in's editor and returns it.
  IGraphicsWin* CreateEditorWindow();
  // The plug-in's editor window object; null only while it is being created.
  IGraphics* EditorWindow() const;
  // The editor's frame before the controls: resize control, fonts, background control 0.
  void BuildFrame();
  // Attaches the editor (resize control, parameter values) and registers the bars animation.
  void AttachAndAnimate();
  // First steps of destruction: the controls learn that the plug-in closes, the window closes.
  void Close();

  // Slides the top and bottom bars.
  ControlAnimation& BarsAnimation() { return mBarsAnimation; }
  const FontSetup& Fonts() const { return mFontSetup; }
  FallbackFontRegistry& FallbackFonts() { return mFontSetup.fallbacks; }
  const TextStyle& DefaultTextStyle() const { return mDefaultTextStyle; }
  ColorAdjustStack& ColorAdjust() { return mColorAdjustStack; }
  // Filled by the editor builder.
  MeterEditorLinks& Links() { return mLinks; }

private:
  IPlugBase& mPlugin;
  PlatformServices mPlatform;
  FontSetup mFontSetup;
  // Not owned: the editor owns it once it is attached.
  IGraphicsResize* mResize = nullptr;
  ControlAnimation mBarsAnimation;
  TextStyle mDefaultTextStyle;
  ColorAdjustStack mColorAdjustStack;
  MeterEditorLinks mLinks;
};
