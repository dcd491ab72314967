#include "meter/editor/builder/MainPageSections.h"

void BuildTopBar(EditorBuildContext&)
{
}

void BuildBarToggle(EditorBuildContext&)
{
}
