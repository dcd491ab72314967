#pragma once
// The last stretch of the editor builder: what lies above every page, the tooltip bar in a tree of
// its own, the message box in no container, and the wiring that ends the build.

class EditorBuildContext;

// Inside the open root container: the preset-information holder and the top layer with the news
// panel, the shared pop-up list and the drop zone. The hidden game joins the top layer with its own
// part of the editor.
void BuildTopLayer(EditorBuildContext& build);
// The second tree, with the tooltip bar only. The root tree must be closed.
void BuildTooltipBar(EditorBuildContext& build);
// The in-editor message box, outside every container, and made the editor's message box.
void BuildMessageBox(EditorBuildContext& build);
// Shares the colour adjustments with the controls that use them and marks every control dirty.
void FinishBuild(EditorBuildContext& build);
