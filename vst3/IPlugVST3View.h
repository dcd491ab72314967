#pragma once
// The editor view a VST3 host embeds: the plug-in's editor window opened as an X11 child of the
// host's window ("X11EmbedWindowID"), its timers and X events on the host's run loop from the
// plug frame while it is attached. The view holds a reference on its plug-in; the editor itself
// belongs to the plug-in and outlives its views.

#include <public.sdk/source/common/pluginview.h>
#include <pluginterfaces/gui/iplugviewcontentscalesupport.h>

class IPlugVST3;

class IPlugVST3View : public Steinberg::CPluginView, public Steinberg::IPlugViewContentScaleSupport
{
public:
  using tresult = Steinberg::tresult;

  explicit IPlugVST3View(IPlugVST3& plugin);
  ~IPlugVST3View() override;

  tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  tresult PLUGIN_API removed() override;
  tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

  Steinberg::IPlugFrame* Frame() const { return plugFrame; }
  void SetResizePending(bool pending) { mResizePending = pending; }

  OBJ_METHODS(IPlugVST3View, CPluginView)
  DEFINE_INTERFACES
    DEF_INTERFACE(Steinberg::IPlugViewContentScaleSupport)
  END_DEFINE_INTERFACES(CPluginView)
  REFCOUNT_METHODS(CPluginView)

private:
  IPlugVST3& mPlugin;
  bool mResizePending = false;
  float mScaleFactor = 0.f; // 0 until the host gives one
};
