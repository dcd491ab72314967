#pragma once

#include "ControlAnimation.h"
#include "EditorFonts.h"
#include "LoudnessMeter.h"
#include "ParameterIndex.h"
#include "QuorvanRecalculate.h"
#include "QuorvanWrapper.h"

#include <atomic>
#include <cstdint>
#include <memory>

class IGraphics;
class IGraphicsResize;
class SettingsStore;

// The meter's plug-in object, the same in every deliverable: only its wrapper base
// differs (see QuorvanWrapper.h). It owns everything one meter instance needs.
// Parameters are addressed by their Param::Index names.
class Quorvan_Meter : public QuorvanWrapper
{
public:
  // The argument goes unchanged to the wrapper. An exception thrown while a member is
  // built (for example out of memory) destroys what was built and reaches the caller.
  explicit Quorvan_Meter(const QuorvanInstanceInfo& info = QuorvanInstanceInfo());
  ~Quorvan_Meter() override;
  Quorvan_Meter(const Quorvan_Meter&) = delete;
  Quorvan_Meter& operator=(const Quorvan_Meter&) = delete;

  // The "Settings" store (the user's preferences) and the "News" store; both exist for
  // the whole life of the object and are saved when it is destroyed.
  SettingsStore& GetSettingsStore() { return *mSettingsStore; }
  SettingsStore& GetNewsStore() { return *mNewsStore; }

  // The measurement engine and the range re-measurement of this instance.
  LoudnessMeter& GetEngine() { return mEngine; }
  QuorvanRecalculate& GetRecalculation() { return mRecalculation; }
  // Creates the editor window object of this plug-in (every deliverable has one, the
  // command-line analyser too, which never opens it), records it as the plug-in's editor
  // and returns it.
  IGraphics* CreateEditorWindow();
  // The editor window object; null only while it is being created.
  IGraphics* GetEditorWindow() const;
  // Slides the top and bottom bars; registered with the editor at construction.
  ControlAnimation& GetBarsAnimation() { return mBarsAnimation; }
  const FontSetup& GetFontSetup() const { return mFontSetup; }

  // Sizes the histories for the hours of parameter 185 (at construction and whenever that
  // parameter changes). Only records capacities: allocates nothing, never clears.
  void ApplyHistoryCapacity();

private:
  // Every parameter of the table except those initialised later in construction.
  void InitParameters();
  // EnableTooltips waits for the stored-version bookkeeping that follows the stores.
  void InitTooltipParameter();
  void InitPresetIndexParameter(int storedDefaultPresetIndex);
  // The editor's frame before the controls: resize control, fonts, background control 0.
  void BuildEditorFrame();
  // Attaches the editor (resize control, parameter values) and registers the bars animation.
  void AttachEditorAndAnimations();
  // First steps of destruction: the controls learn that the plug-in closes, the window closes.
  void CloseEditor();

  // The engine's full reset takes the plug-in lock and sets parameters 145, 146, 149, 150.
  static void LockForEngine(void* plugin);
  static void UnlockForEngine(void* plugin);
  static void AfterEngineReset(void* plugin, double sampleRate);

  // Members are built in declaration order, after the wrapper base; the measurement
  // members come first, the stores after them.
  // Set while a block is processed (the engine keeps a pointer to it from construction).
  std::atomic<uint8_t> mProcessingFlag{0};
  LoudnessMeter mEngine;
  // Destroyed before the engine: its worker is stopped and joined first.
  QuorvanRecalculate mRecalculation;
  std::unique_ptr<SettingsStore> mSettingsStore;
  std::unique_ptr<SettingsStore> mNewsStore;
  FontSetup mFontSetup;
  // Not owned: the editor owns it once it is attached.
  IGraphicsResize* mResize = nullptr;
  ControlAnimation mBarsAnimation;
};
