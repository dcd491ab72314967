#include "meter/editor/builder/MainPageSections.h"

#include "meter/Quorvan_Meter.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/core/ParameterIndex.h"
#include "meter/core/ParameterTable.h"
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/presets/menu/StandardDropDownMenu.h"

namespace
{
// The channel menu in its main-page look.
constexpr int kMainPageMenuLook = -1;
} // namespace

// The bar follows the window's bottom edge and slides down out of view while the bars are
// hidden; the menus keep their place at its left. The panel layout shows and hides the menus.
void BuildBottomBar(EditorBuildContext& build)
{
  Quorvan_Meter* plug = &build.plug;
  MeterEditorLinks& links = build.links;
  links.bottomBar = build.Begin(links.root, {kAnchorMoveWithTop, kAnchorMoveWithBottom, kAnchorRight});
  build.Add(new BottomRoundedRect(plug, RectF(0.f, 555.f, 1390.f, 605.f), 0.0),
            {kAnchorMoveWithBottom, kAnchorRight});

  links.bottomBarMenus = build.Begin({kAnchorAll});
  links.channelMenu = build.Add(new ChannelDropDownMenu(plug, RectF(20.f, 565.f, 140.f, 595.f),
                                                        Param::ChannelConfiguration, kMainPageMenuLook),
                                {kAnchorMoveWithBottom},
                                "Use this dropdown menu to change the channel configuration.");
  links.presetMenu = build.Add(new StandardDropDownMenu(plug, &plug->GetSettingsStore(), &plug->GetEngine(),
                                                        GlobalSettingsExcludedParams(),
                                                        RectF(160.f, 565.f, 300.f, 595.f)),
                               {kAnchorMoveWithBottom}, "Use this dropdown menu to change the meter preset.");
  build.End();
  build.End();
}
