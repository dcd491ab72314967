#pragma once

class MultiTabs;
struct MeterEditorLinks;

// The slot of MeterEditorLinks::tabSlides and tabLastMove that a tab parameter uses; -1 for a
// tab parameter whose change slides nothing.
int TabSlideSlot(int paramIdx);

// The tab row's slide direction becomes what the handler reads for its parameter; false (and
// nothing linked) for a parameter without a slide slot. The tabs must outlive the link, as the
// editor's controls do.
bool LinkTabSlideDirection(MeterEditorLinks& links, const MultiTabs& tabs);
