/*
 * Builds the export window: a header, a page switcher and four pages, attached in one pass to a
 * container that is hidden at the end. Controls go between pairs of start and end animation
 * controls, and each end is given its start, so the order of attaching decides what a pair
 * encloses. Containers and controls needed later are stored in MeterEditorLinks. The export page
 * must be built before the content page, because it creates the export control that the logo
 * picker is given.
 */
#include "meter/editor/builder/MainPageSections.h"

#include "meter/Quorvan_Meter.h"
#include "meter/controls/Checkboxes.h"
#include "meter/controls/ExportOptionMenus.h"
#include "meter/controls/MultiTabs.h"
#include "meter/controls/OnOffSwitches.h"
#include "meter/controls/PageSwitcher.h"
#include "meter/controls/UpdateAllPresetsControl.h"
#include "meter/controls/ValueKnobs.h"
#include "meter/controls/WindowAnimations.h"
#include "meter/controls/WindowSwitches.h"
#include "meter/core/ParameterIndex.h"
#include "meter/displays/SyncTimeCode.h"
#include "meter/displays/TimeCodeControl.h"
#include "meter/editor/EditorDecorations.h"
#include "meter/editor/LoadPluginState.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/editor/OverlayPageFrame.h"
#include "meter/editor/TabSlideLinks.h"
#include "meter/export/BrowseExportLogo.h"
#include "meter/export/ExportCopyToClipboardIcon.h"
#include "meter/export/ExportCreatePDF.h"
#include "meter/export/ExportFileNameSelector.h"
#include "meter/export/ExportPathSelection.h"

namespace
{
// The rects in these builders are editor positions, not offsets from the window: it spans x 1070
// to 1390, and moving it means shifting all of them.
const RectF kWindow(1070.f, 0.f, 1390.f, 605.f);
const RectF kHeader(1070.f, 0.f, 1390.f, 50.f);
const ColorARGB kLabelColor(255, 250, 250, 250);
const ColorARGB kKnobAccent(255, 128, 220, 126);
constexpr double kLabelSize = 13.0;
constexpr double kKnobLabelSize = 12.0;
constexpr double kKnobGearing = 20.0;

const char* const kCloseTip = "Close the export menu.";
const char* const kWarningSwitchTip = "Enable the Dolby CSV export warning.";
const char* const kWarningKnobTip = "Use this knob to update the Dolby CSV export warning. Note: This will be used "
                                    "only for the Dolby CSV file export.";

void Title(EditorBuildContext& build, const char* text, const RectF& rect)
{
  build.Label(text, kLabelSize, kLabelColor, rect, kAlignLeft, kAlignMiddle);
}

void KnobLabel(EditorBuildContext& build, const char* text, const RectF& rect)
{
  build.Label(text, kKnobLabelSize, kLabelColor, rect, kAlignCentre, kAlignMiddle);
}

// An option check box with its title on the left.
void CheckRow(EditorBuildContext& build, const char* title, const RectF& titleRect, int param, const RectF& box,
              const char* tooltip)
{
  // The title gets no tooltip; the text passed in belongs to the check box alone.
  Title(build, title, titleRect);
  build.Add(new ParameterCheckbox(&build.plug, box, param), tooltip);
}

// A warning threshold of the DOLBY CSV page: always shows its plain value.
void WarningKnob(EditorBuildContext& build, int param, const RectF& rect)
{
  build.Add(new LoudnessKnob(&build.plug, rect, kLabelColor, kKnobAccent, param, kKnobGearing, true, false, false),
            kWarningKnobTip);
}

// One warning: its title and switch stay usable; its knobs and their labels are the group the
// switch grays. Rows of the three knob columns at the warning's top.
struct WarningKnobs
{
  const char* title;
  int switchParam;
  std::vector<std::pair<int, const char*>> knobs; // parameter and label, left to right
  // A warning takes 100 units from here: at 180 the title is at 180 to 210, the knobs at 220 to
  // 250 and their labels at 250 to 280.
  float top;
  // Read for a third knob only, so warnings with one or two pass 0.
  float lastLabelRight; // the third label of the first DIAL warning is 5 units narrower
};

// The group number is the slot in dolbyWarningGroups. It must differ for every warning on both
// tabs, or a later one would replace an earlier one's container.
void Warning(EditorBuildContext& build, const WarningKnobs& w, std::size_t group)
{
  Title(build, w.title, RectF(1090.f, w.top, 1350.f, w.top + 30.f));
  // Must be attached before the group is opened. Inside it, the switch would be grayed with the
  // knobs and could not turn them back on.
  build.Add(new MaterialDesignSwitch(&build.plug, RectF(1325.f, w.top, 1375.f, w.top + 30.f), w.switchParam),
            kWarningSwitchTip);
  build.links.dolbyWarningGroups[group] = build.Begin({});
  // Three columns, 90 units wide and 10 apart. There is no check on the count, so a warning may
  // have three knobs at most.
  const float lefts[] = {1085.f, 1185.f, 1285.f};
  for (std::size_t i = 0; i < w.knobs.size(); ++i)
    WarningKnob(build, w.knobs[i].first, RectF(lefts[i], w.top + 40.f, lefts[i] + 90.f, w.top + 70.f));
  for (std::size_t i = 0; i < w.knobs.size(); ++i)
  {
    // The third column would end at 1375; a lastLabelRight of 1370 makes the 5 units' difference.
    const float right = i == 2 ? w.lastLabelRight : lefts[i] + 90.f;
    KnobLabel(build, w.knobs[i].second, RectF(lefts[i], w.top + 70.f, right, w.top + 100.f));
  }
  build.End();
}

void GroupBackgrounds(EditorBuildContext& build)
{
  // Panels of 110 units every 120, each starting 5 above its warning's top at 180, 300 or 420.
  // They are attached before the warnings so that these draw over them.
  for (float top : {175.f, 295.f, 415.f})
    build.Add(new GroupBackground(&build.plug, RectF(1075.f, top, 1385.f, top + 110.f)));
}

void BuildExportPage(EditorBuildContext& build)
{
  MeterEditorLinks& links = build.links;
  Quorvan_Meter* plug = &build.plug;
  // The exportPages index is the page's place in the PageSwitcher list: 0 is EXPORT.
  links.exportPages[0] = build.Begin({});
  // Attached before the export control exists, which is why it gets the pointer through
  // SetExportControl further down.
  auto* copySummary = build.Add(new ExportCopyToClipboardIcon(RectF(1210.f, 300.f, 1370.f, 330.f)), kCopySummaryTooltip);
  build.Add(new LoadPluginState(plug, RectF(1080.f, 470.f, 1220.f, 510.f)), "Import a graph memory file.");
  // The one export control: the drop zone, the analyser and the controls below reach it.
  ExportCreatePDF* exportControl = build.Add(
      new ExportCreatePDF(nullptr, &plug->GetFallbackFonts(), plug, RectF(1240.f, 470.f, 1380.f, 510.f)),
      kExportButtonTooltip);
  // BuildContentPage reads this link for its logo picker.
  links.exportControl = exportControl;
  copySummary->SetExportControl(exportControl);
  // This menu and the file name selector take the export control in their constructors, so they
  // cannot move above it.
  links.exportFolderMenu = build.Add(
      new ExportPathSelection(plug, &plug->GetSettingsStore(), &build.graphics, RectF(1090.f, 125.f, 1370.f, 155.f),
                              exportControl),
      "Choose the location to save the exported file. Note: analyzed file folder might be used instead.");
  links.exportFileNameSelector =
      build.Add(new ExportFileNameSelector(plug, RectF(1080.f, 410.f, 1380.f, 440.f), exportControl),
                "Modify the name and title of the exported file.");
  build.Label("FILE NAME", kLabelSize, kLabelColor, RectF(1080.f, 370.f, 1380.f, 400.f), kAlignCentre, kAlignMiddle);
  // The 20-unit box is centred on its 30-unit title row: 255 to 275 within 250 to 280.
  CheckRow(build, "USE INPUT FILE NAME", RectF(1090.f, 250.f, 1350.f, 280.f), Param::ExportUseInputFileName,
           RectF(1350.f, 255.f, 1370.f, 275.f), "Automatically update the export name based on the analyzed file.");
  CheckRow(build, "SAVE IN INPUT FILE FOLDER", RectF(1090.f, 215.f, 1350.f, 245.f), Param::ExportToInputFolder,
           RectF(1350.f, 220.f, 1370.f, 240.f), "Automatically update the export path based on the analyzed file.");
  build.Add(new ExportFileTypeDropDownMenu(plug, RectF(1090.f, 165.f, 1370.f, 195.f)),
            "Select the file format for the exported file.");
  build.Add(new Separator(plug, RectF(1090.f, 355.f, 1370.f, 365.f)));
  build.End();
}

void BuildRangePage(EditorBuildContext& build)
{
  MeterEditorLinks& links = build.links;
  Quorvan_Meter* plug = &build.plug;
  links.exportPages[1] = build.Begin({});
  // Stays outside the range group below, so the option that asks for a range remains usable
  // whatever is done to that group.
  CheckRow(build, "SPECIFY EXPORT RANGE", RectF(1090.f, 125.f, 1300.f, 155.f), Param::ExportSpecifyRange,
           RectF(1350.f, 130.f, 1370.f, 150.f), "Customize the export range.");
  build.Add(new Separator(plug, RectF(1090.f, 170.f, 1370.f, 180.f)));

  // Holds everything that depends on a chosen range, as one container that can be handled in a
  // single step.
  links.exportRangeGroup = build.Begin({});
  CheckRow(build, "USE BWF TIME REFERENCE", RectF(1090.f, 190.f, 1300.f, 220.f), Param::UseBwfTimeReference,
           RectF(1350.f, 195.f, 1370.f, 215.f),
           "When enabled, the BWF time reference will be taken from the file metadata.");
  CheckRow(build, "SYNC AFTER ANALYSIS", RectF(1090.f, 225.f, 1300.f, 255.f), Param::SyncAfterAnalysis,
           RectF(1350.f, 230.f, 1370.f, 250.f), "Automatically synchronize the timecode after file analysis.");
  build.Add(new Separator(plug, RectF(1090.f, 270.f, 1370.f, 280.f)));
  Title(build, "TIME CODE START", RectF(1090.f, 290.f, 1215.f, 320.f));
  // Start and end share the one frame rate parameter, so both time codes are read at the same
  // rate.
  auto* start = build.Add(new TimeCodeControl(plug, RectF(1225.f, 290.f, 1370.f, 320.f), Param::TimeCodeStart,
                                              Param::TimeCodeFps),
                          "Set the starting timecode for the file export.");
  Title(build, "TIME CODE END", RectF(1090.f, 330.f, 1215.f, 360.f));
  auto* end = build.Add(new TimeCodeControl(plug, RectF(1225.f, 330.f, 1370.f, 360.f), Param::TimeCodeEnd,
                                            Param::TimeCodeFps),
                        "Set the ending timecode for the file export.");
  // Takes both time code controls, so it has to be built after them.
  build.Add(new SyncTimeCode(plug, RectF(1285.f, 370.f, 1370.f, 400.f), start, end),
            "Manually synchronize the timecode.");
  build.Add(new Separator(plug, RectF(1090.f, 415.f, 1370.f, 425.f)));
  build.Add(new TimeCodeFPSDropDownMenu(plug, RectF(1090.f, 435.f, 1370.f, 465.f)),
            "Set the FPS for timecode calculation.");
  // The first End closes the range group, the second the page.
  build.End();
  build.End();
}

void BuildContentPage(EditorBuildContext& build)
{
  MeterEditorLinks& links = build.links;
  Quorvan_Meter* plug = &build.plug;
  links.exportPages[2] = build.Begin({});
  build.Add(new Separator(plug, RectF(1090.f, 310.f, 1370.f, 320.f)));
  // Outside both groups of this page, so neither group's state touches it.
  CheckRow(build, "PRINT SHORT FILE PATHS", RectF(1090.f, 265.f, 1345.f, 295.f), Param::ExportShortFilePaths,
           RectF(1345.f, 270.f, 1365.f, 290.f), "Use file name only instead of the full path.");

  // The options for image output, grouped apart from the CSV interval so that each set can be
  // handled without the other.
  links.imageOptionsGroup = build.Begin({});
  Title(build, "CUSTOM LOGO", RectF(1090.f, 125.f, 1250.f, 155.f));
  auto* logo = build.Add(new BrowseExportLogo(plug, &plug->GetSettingsStore(), RectF(1250.f, 125.f, 1370.f, 155.f)),
                         "Add a custom logo to the exported file.");
  // Relies on BuildExportPage having stored the control already.
  logo->SetExportControl(links.exportControl);
  CheckRow(build, "DARK EXPORT THEME", RectF(1090.f, 160.f, 1345.f, 190.f), Param::DarkExportTheme,
           RectF(1345.f, 165.f, 1365.f, 185.f), "Select between a light or dark theme for the exported file.");
  // The menus are not attached from top to bottom: their rows are at 330, 410, 450 and then 370.
  // Look for free space by the rects, not by the order of the calls.
  build.Add(new ExportFileResolutionDropDownMenu(plug, RectF(1090.f, 330.f, 1370.f, 360.f)),
            "Choose the resolution for the exported file.");
  build.Add(new ExportContentDensityDropDownMenu(plug, RectF(1090.f, 410.f, 1370.f, 440.f)),
            "Adjust the level of detail in the exported graph.");
  build.Add(new ExportContentDownMenu(plug, RectF(1090.f, 450.f, 1370.f, 480.f)),
            "Select the content to be included in the exported file.");
  build.Add(new ExportAdjustWidthDropDownMenu(plug, RectF(1090.f, 370.f, 1370.f, 400.f)),
            "Automatically expand image based on the measurement time.");
  CheckRow(build, "GRAPH PATH STROKE", RectF(1090.f, 195.f, 1345.f, 225.f), Param::ExportGraphPathStroke,
           RectF(1345.f, 200.f, 1365.f, 220.f), "Enable graph stroke.");
  CheckRow(build, "SHOW ALL MEASUREMENTS", RectF(1090.f, 230.f, 1345.f, 260.f), Param::ExportShowAllMeasurements,
           RectF(1345.f, 235.f, 1365.f, 255.f), "Print all types of measurements in exports.");
  build.End();

  // A group of its own for the one CSV option, in the row at 490 under the image menus.
  links.csvIntervalGroup = build.Begin({});
  build.Add(new ExcelTimeIntervalDropDownMenu(plug, RectF(1090.f, 490.f, 1370.f, 520.f)),
            "Set the time interval for the exported CSV file.");
  build.End();
  build.End();
}

// The DOLBY CSV page with its DIAL and EBU tabs, sliding as one page group of its own.
void BuildDolbyCsvPage(EditorBuildContext& build)
{
  MeterEditorLinks& links = build.links;
  Quorvan_Meter* plug = &build.plug;
  links.exportPages[3] = build.Begin({});
  // Attached before the slide's start control, so the tab row is not part of what the pair
  // encloses. The order of the names is the order of dolbyCsvTabs: 0 is DIAL, 1 is EBU.
  auto* tabs = build.Add(new MultiTabs(plug, RectF(1090.f, 125.f, 1370.f, 155.f), Param::DolbyCsvTab, {"DIAL", "EBU"}),
                         "Switch between the DIAL and EBU warning tabs for the Dolby CSV export.");
  // The result can be ignored: DolbyCsvTab has a slot, so the link is made.
  LinkTabSlideDirection(links, *tabs);
  // Opens the inner pair for the two tabs, within the pair that encloses all four pages.
  auto* slideStart = build.Add(new StartTabsAnimation(plug, kWindow), {kAnchorBottom});

  links.dolbyCsvTabs[0] = build.Begin({});
  GroupBackgrounds(build);
  // DIAL takes warning groups 0 to 2 and the EBU tab goes on with 3 to 5. The first argument after
  // the knobs is the top, the next the right edge of the third label.
  Warning(build,
          {"INFINITE DIALOGUE",
           Param::InfiniteDialogueWarning,
           {{Param::InfiniteDialogueTarget, "TARGET"},
            {Param::InfiniteDialogueTolPlus, "TOL +"},
            {Param::InfiniteDialogueTolMinus, "TOL -"}},
           180.f,
           1370.f},
          0);
  // The higher index is the minimum.
  Warning(build,
          {"SHORT TERM DIALOGUE",
           Param::ShortTermDialogueWarning,
           {{Param::ShortTermDialogueMin, "MIN"}, {Param::ShortTermDialogueMax, "MAX"}},
           300.f,
           0.f},
          1);
  Warning(build,
          {"INFINITE ALL",
           Param::InfiniteAllWarning,
           {{Param::InfiniteAllTarget, "TARGET"}, {Param::InfiniteAllTolPlus, "TOL +"}, {Param::InfiniteAllTolMinus, "TOL -"}},
           420.f,
           1375.f},
          2);
  build.End();

  // Uses the same three rows and backgrounds as the DIAL tab, in the same place, so the two
  // containers overlap and are meant to show in turn.
  links.dolbyCsvTabs[1] = build.Begin({});
  GroupBackgrounds(build);
  Warning(build,
          {"INTEGRATED EBU R128",
           Param::IntegratedEbuWarning,
           {{Param::IntegratedEbuTarget, "TARGET"},
            {Param::IntegratedEbuTolPlus, "TOL +"},
            {Param::IntegratedEbuTolMinus, "TOL -"}},
           180.f,
           1375.f},
          3);
  // A single knob takes the left column, 1085 to 1175.
  Warning(build, {"LOUDNESS RANGE EBU R128", Param::RangeEbuWarning, {{Param::RangeEbuMax, "MAX"}}, 300.f, 0.f}, 4);
  Warning(build, {"TRUE PEAK VALUE", Param::TruePeakValueWarning, {{Param::TruePeakValueMax, "MAX"}}, 420.f, 0.f}, 5);
  build.End();

  // Added after both tab containers are closed, so it belongs to the page and not to the EBU tab.
  auto* slideEnd = build.Add(new EndTabsAnimation(slideStart, plug, kWindow), {kAnchorBottom});
  links.exportTabsSlide = slideEnd;
  // The slot is 1 here. The cast would turn a -1 into a huge index, so DolbyCsvTab must keep its
  // case in TabSlideSlot.
  links.tabSlides[static_cast<std::size_t>(TabSlideSlot(Param::DolbyCsvTab))] = slideEnd;
  build.End();
}
} // namespace

// Needs links.root, which CreateControls sets before it calls the section builders.
void BuildExportWindow(EditorBuildContext& build)
{
  MeterEditorLinks& links = build.links;
  Quorvan_Meter* plug = &build.plug;
  // The window's slot in windows, windowPageSlides and windowAnimations; all three must use the
  // same number.
  constexpr std::size_t kExport = 2;
  LayoutContainer* window = build.Begin(links.root, {kAnchorBottom, kAnchorMoveWithRight});
  links.windows[kExport] = window;

  // Opens the outermost pair: everything up to EndWindowAnimation, header and switcher included,
  // belongs to the window's own animation.
  auto* windowStart = build.Add(new StartWindowAnimation(plug, kWindow, 1), {kAnchorBottom});
  // Goes in before the background, so that the background draws over it.
  build.Add(new WindowBackgroundShadow(plug, kWindow), {kAnchorBottom});
  build.Add(new WindowBackground(plug, kWindow, Param::ExportWindowOpen), {kAnchorBottom});
  // Centred in the header: its middle, x 1230, is halfway between 1070 and 1390.
  build.Add(new ExportSwitch(plug, RectF(1210.f, 5.f, 1250.f, 45.f), Param::ExportWindowOpen, 0.0), kCloseTip);
  build.Add(new WindowBackgroundExit(plug, kHeader, Param::ExportWindowOpen), kCloseTip);
  // The names stand in the order of exportPages 0 to 3. A further page needs a name here, a higher
  // count in the indicator below and a slot in that array.
  build.Add(new PageSwitcher(plug, RectF(1090.f, 60.f, 1370.f, 95.f), Param::ExportPage,
                             {"EXPORT", "RANGE", "CONTENT", "DOLBY CSV"}),
            "Switch between export options.");
  build.Add(new PageSwitcherIndicator(plug, RectF(1090.f, 95.f, 1370.f, 110.f), Param::ExportPage, 4));
  // The header and the switcher come before this control, so the page slide does not enclose them.
  auto* pagesStart = build.Add(new StartTabsAnimation(plug, kWindow), {kAnchorBottom});

  BuildExportPage(build);
  BuildRangePage(build);
  BuildContentPage(build);
  BuildDolbyCsvPage(build);

  // The strip along the window's last 50 units. It is attached before the pages' end control and
  // so falls within the page slide's pair.
  build.Add(new UpdateAllPresetsControl(plug, RectF(1070.f, 555.f, 1390.f, 605.f), Param::ExportWindowOpen),
            {kAnchorMoveWithBottom});
  // The pages' pair closes before the window's, so the two nest. Swapping these lines would make
  // them cross.
  links.windowPageSlides[kExport] = build.Add(new EndTabsAnimation(pagesStart, plug, kWindow), {kAnchorBottom});
  links.windowAnimations[kExport] = build.Add(new EndWindowAnimation(windowStart, plug, kWindow), {kAnchorBottom});
  build.End();
  // Hidden once it is complete, so the editor starts with this window out of sight.
  window->Hide();
}
