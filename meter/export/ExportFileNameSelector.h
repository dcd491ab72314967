#pragma once
// The export file name field, whose text is also the report page's title. Typing refuses the
// characters no file name may hold; what arrives anyway (another platform's entry, a paste) is
// removed when the entry completes. GUI thread.

#include <string>

#include "WDL/IPlug/graphics/IControl.h"
#include "meter/controls/TextEditBase.h"
#include "meter/export/FileNameChars.h"

class ExportCreatePDF;

class ExportFileNameSelector : public IControl, public TextEditBase
{
public:
  static constexpr const char* kDefaultName = kDefaultExportName;
  static constexpr float kTextSize = 16.f;
  // Room for a whole file name.
  static constexpr int kEntryLength = 255;

  ExportFileNameSelector(IPlugBase* plug, const RectF& rect, ExportCreatePDF* exportControl);
  ~ExportFileNameSelector() override;

  // The file job and the state load set the name here: cleaned, and the default for a name
  // that is empty (or holds nothing else than refused characters).
  void SetFileName(const std::string& name);
  const std::string& GetFileName() const { return mFileName; }
  bool IsEditing() const { return mEditing; }
  const RectF& GetTextArea() const { return mTextArea; }

  void OnMouseDown(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOver(float x, float y, const MouseModifiers& mod) override;
  void OnMouseOut() override;
  // Notices an entry that closed without a commit (Escape), so the name shows again.
  bool IsDirty() override;
  void Draw(IGraphics& graphics) override;
  // The text area follows the field when a layout moves it.
  void OnRectChanged() override;
  // An empty entry leaves the name empty: only SetFileName puts the default in.
  void OnTextEntryDone(const char* text) override;

private:
  // A cancelled entry reports nothing: the field notices it closed and shows its name again.
  void FollowClosedEntry();
  void PublishName();

  std::string mFileName = kDefaultName;
  bool mEditing = false;
  RectF mTextArea;
  ExportCreatePDF* mExportControl = nullptr; // not owned
};
