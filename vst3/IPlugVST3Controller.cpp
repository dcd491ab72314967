// The edit-controller side of IPlugVST3: parameter values and texts for the host, the
// notifications of the framework, and the editor view's creation and resizing.

#include "vst3/IPlugVST3.h"

#include <string>

#include <pluginterfaces/base/ustring.h>
#include "vst3/IPlugVST3View.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// A String128 has room for 128 characters, so 127 of text and the terminating zero.
constexpr int kHostTextChars = 127;
} // namespace

void IPlugVST3::HostBeginParamEdit(int paramIdx)
{
  // The parameter index doubles as the host's ParamID. An index at or above the visible count is
  // dropped silently, here and in the two calls below, so with a count of 0 no edit reaches the
  // host.
  if (paramIdx >= 0 && paramIdx < mHostVisibleParamCount)
    beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::HostSetParamValue(int paramIdx, double normalized)
{
  if (paramIdx >= 0 && paramIdx < mHostVisibleParamCount)
    performEdit(static_cast<ParamID>(paramIdx), normalized);
}

void IPlugVST3::HostEndParamEdit(int paramIdx)
{
  if (paramIdx >= 0 && paramIdx < mHostVisibleParamCount)
    endEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::HostUpdateDisplay()
{
  setDirty(true);
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID tag)
{
  // Bypass has no IParam behind it, so its value comes from the plug-in's own flag.
  if (tag == kBypassParamId)
    return IsBypassed() ? 1.0 : 0.0;
  if (IsHostVisible(tag))
    if (IParam* param = GetParam(static_cast<int>(tag)))
      return param->GetNormalized();
  // The return type has no room for an error: the preset id and unknown ids read as 0.0.
  return 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID tag, ParamValue value)
{
  IParam* param = IsHostVisible(tag) ? GetParam(static_cast<int>(tag)) : nullptr;
  if (!param)
    return kResultFalse;
  param->SetNormalized(value);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID tag, ParamValue valueNormalized, String128 string)
{
  IParam* param = IsHostVisible(tag) ? GetParam(static_cast<int>(tag)) : nullptr;
  if (!param)
    return kResultFalse;
  // The text is made for the value passed in, which need not be the parameter's current one.
  const std::string text = param->GetDisplayText(valueNormalized);
  UString(string, kHostTextChars + 1).fromAscii(text.c_str());
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID tag, TChar* string, ParamValue& valueNormalized)
{
  // Parsing goes through the controller's Parameter object, not an IParam, so the visible-count
  // test plays no part here.
  Parameter* parameter = getParameterObject(tag);
  if (!parameter)
    return kResultFalse;
  return parameter->fromString(string, valueNormalized) ? kResultOk : kResultFalse;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID tag, ParamValue plainValue)
{
  if (IParam* param = IsHostVisible(tag) ? GetParam(static_cast<int>(tag)) : nullptr)
    return param->ToNormalized(plainValue);
  // Without a matching IParam the value comes back unchanged: 0.25 in, 0.25 out.
  return plainValue;
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name)
{
  if (!name || std::string(name) != ViewType::kEditor)
  {
    mView = nullptr;
    return nullptr;
  }
  // The caller takes over the new view's first reference. A later call overwrites this record
  // while the earlier view may still be alive.
  mView = new IPlugVST3View(*this);
  return mView;
}

void IPlugVST3::ForgetView(IPlugVST3View* view)
{
  // An older view destroyed after a newer one was created must not wipe the newer one's record.
  if (mView == view)
    mView = nullptr;
}

bool IPlugVST3::ResizeEditor(int width, int height)
{
  if (!GetGraphics() || !mView)
    return false;
  ViewRect rect(0, 0, width, height);
  // The mark goes up before the host is asked, and onSize takes it down. The direct onSize call
  // below stores the new size even when there is no frame or the host does not call back.
  mView->SetResizePending(true);
  if (IPlugFrame* frame = mView->Frame())
    frame->resizeView(mView, &rect);
  mView->onSize(&rect);
  OnEditorResized(width, height);
  return true;
}
