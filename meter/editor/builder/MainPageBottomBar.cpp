#include "meter/editor/builder/MainPageSections.h"

void BuildBottomBar(EditorBuildContext&)
{
}
