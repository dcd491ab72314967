#pragma once
// An editor asks at its first tick whether daily update checks may be enabled. Tests that open
// an editor to click or look at its pages store that question as answered (checks off) in the
// temporary settings folder first, as after a user's first start.

// Call while a TempConfigDir is alive and before the plug-in object is made.
void StoreNewsQuestionAnswered();
