/*
 * Paints the editor's background shapes and title with a few shared helpers for colour, rounded
 * paths and filled boxes. Each Draw fetches the graphics context and does nothing without one.
 * Theme and focus are read from the plug-in's parameters at draw time, so no control keeps a copy
 * that could go stale. The bars also steer their colour fade from Draw, while the other shapes
 * depend only on their rect, their colours and, for the focus row, its parameter.
 */
#include "meter/editor/EditorDecorations.h"

#include "WDL/IPlug/IPlugBase.h"
#include "WDL/IPlug/graphics/IGraphics.h"
#include "qgraphics/qg_context.h"

namespace
{
// An index into the plug-in's parameter list; it has to change with that list.
constexpr int kThemeParam = 68;
constexpr double kTitleSize = 26.0;
constexpr const char* kMakerFont = "OpenSans-ExtraBold";
constexpr const char* kProductFont = "OpenSans-SemiBold";
constexpr const char* kMaker = "QUORVAN ";
constexpr const char* kProduct = "METER 2";
constexpr const char* kCompactProduct = "M 2";
const ColorARGB kEditorBackground(255, 26, 28, 32);

bool DarkTheme(const IPlugBase* plug)
{
  // A missing plug-in or parameter counts as the light theme.
  const IParam* theme = plug != nullptr ? plug->GetParam(kThemeParam) : nullptr;
  return theme != nullptr && theme->Value() >= 0.5;
}

void SetSource(qg_context& ctx, const ColorARGB& c)
{
  // Colours hold 0 to 255 and the context takes 0 to 1, so an alpha of 38 becomes about 0.15.
  ctx.set_source_rgba(c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0);
}

void RoundedPath(qg_context& ctx, const RectF& r, double tl, double tr, double bl, double br)
{
  // The radii go top left, top right, bottom left, bottom right: row by row, not around the
  // outline.
  ctx.rounded_rectangle(r.left, r.top, r.W(), r.H(), tl, tr, bl, br);
}

// A rounded rect with the radius on all four corners, or the plain rect for radius 0.
void FillBox(qg_context& ctx, const RectF& r, double radius, const ColorARGB& color)
{
  SetSource(ctx, color);
  // Starts from an empty path, so no outline left by earlier drawing is filled as well.
  ctx.new_path();
  if (radius != 0.0)
    RoundedPath(ctx, r, radius, radius, radius, radius);
  else
    ctx.rectangle(r.left, r.top, r.W(), r.H());
  ctx.fill();
}
} // namespace

// ---- Title ----

TitleDraw::TitleDraw(IPlugBase* plug, const RectF& rect) : IControl(rect)
{
  if (plug != nullptr)
    SetPlug(plug);
}

TitleDraw::~TitleDraw() = default;

// Measures the product name first, because its width decides between the long and the short title,
// then the maker's name, and finally centres the two pieces as one line.
void TitleDraw::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  const ColorARGB colour = DarkTheme(GetPlug()) ? ColorARGB(255, 210, 210, 210) : ColorARGB(255, 29, 31, 35);
  mProduct = qgraphics_text(&graphics);
  mMaker = qgraphics_text(&graphics);
  mProduct.font_index = ctx->find_font(kProductFont);
  mMaker.font_index = ctx->find_font(kMakerFont);

  qg_text_extents extents;
  mProductPiece = kProduct;
  // If the font cannot be applied, the extents stay as they were initialised and the layout
  // carries on.
  if (mProduct.apply_font(*ctx))
  {
    mProduct.set_font_size(*ctx, kTitleSize);
    mProduct.text_extents(*ctx, mProductPiece, extents);
  }
  double productWidth = extents.width;
  mMakerPiece = kMaker;
  // Only the product's width is weighed, not the maker's. With a product 120 wide, a rect of 720
  // or less gets the short title.
  if (mDrawRect.W() <= 2 * kSideMargin + productWidth)
  {
    // The product's initials and generation: "QM 2".
    mProductPiece = kCompactProduct;
    // Takes just the first character, which also drops the trailing space, so the two pieces join
    // without a double gap.
    mMakerPiece = std::string(kMaker, 1);
    // Clears the long name's width, which would otherwise remain if the font failed here.
    extents = {};
    if (mProduct.apply_font(*ctx))
      mProduct.text_extents(*ctx, mProductPiece, extents);
    productWidth = extents.width;
  }
  qg_text_extents maker;
  if (mMaker.apply_font(*ctx))
  {
    mMaker.set_font_size(*ctx, kTitleSize);
    mMaker.text_extents(*ctx, mMakerPiece, maker);
  }
  // The maker's advance includes its trailing space, which the ink width would leave out, so the
  // product starts after the gap. With an advance of 130, a product width of 120 and the centre at
  // 500, the line starts at 375 and the product at 505.
  const double total = maker.x_advance + productWidth;
  const float x0 = static_cast<float>((mDrawRect.left + mDrawRect.right) / 2 - total / 2);
  const float makerRight = x0 + static_cast<float>(maker.x_advance);
  mMaker.draw(*ctx, mMakerPiece, kTitleSize, colour, RectF(x0, mDrawRect.top, x0 + static_cast<float>(total), mDrawRect.bottom), 0, 1);
  mProduct.draw(*ctx, mProductPiece, kTitleSize, colour,
                RectF(makerRight, mDrawRect.top, makerRight + static_cast<float>(productWidth), mDrawRect.bottom), 0, 1);
}

// ---- Top and bottom bars ----

ThemedBarBackground::ThemedBarBackground(IPlugBase* plug, const RectF& rect, double radius, bool isolated,
                                         const AnimationClock& clock)
    : IControl(rect), mRadius(radius), mIsolated(isolated), mTheme(clock)
{
  if (plug != nullptr)
    SetPlug(plug);
  mTheme.SetRange(0.0, 1.0, 0);
  mTheme.SetEasing(kEaseQuintOut);
  mTheme.SetForwardDuration(kFadeSeconds);
  mTheme.SetBackwardDuration(kFadeSeconds);
  // No control is passed here; Draw registers the animation with the control itself if it is still
  // unregistered by then.
  mTheme.Register(nullptr, plug, false);
}

ThemedBarBackground::~ThemedBarBackground() = default;

void ThemedBarBackground::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  if (!mTheme.IsRegistered())
    mTheme.Register(this, GetPlug(), false);
  // The direction is chosen again at every draw, so a theme change needs no separate notification.
  if (DarkTheme(GetPlug()))
    mTheme.RunForward();
  else
    mTheme.RunBackward();
  if (!mFirstDrawDone)
  {
    // The editor opens in its theme, without a fade.
    mFirstDrawDone = true;
    mTheme.FinishRun();
  }
  const double t = mTheme.GetValue();
  // Runs from 229, 229, 229 at t = 0 to 41, 43, 45 at t = 1; halfway it is 135, 136, 137.
  const ColorARGB colour(255, 229 - static_cast<int>(188 * t), 229 - static_cast<int>(186 * t),
                         229 - static_cast<int>(184 * t));
  if (mIsolated)
  {
    // Antialiasing and clip are changed for this bar alone; the restore after the fill gives later
    // controls their state back.
    ctx->save();
    ctx->set_antialias(false);
    ctx->reset_clip();
  }
  FillBox(*ctx, mDrawRect, mRadius, colour);
  if (mIsolated)
    ctx->restore();
}

TopRoundedRect::TopRoundedRect(IPlugBase* plug, const RectF& rect, double radius, const AnimationClock& clock)
    : ThemedBarBackground(plug, rect, radius, false, clock)
{
}

// Differs from the top bar only in passing true for the isolated state.
BottomRoundedRect::BottomRoundedRect(IPlugBase* plug, const RectF& rect, double radius, const AnimationClock& clock)
    : ThemedBarBackground(plug, rect, radius, true, clock)
{
}

// ---- Shapes ----

DrawRect::DrawRect(const RectF& rect, const ColorARGB& color, double radius, bool, float)
    : IControl(rect), mColor(color), mRadius(radius)
{
}

DrawRect::~DrawRect() = default;

void DrawRect::Draw(IGraphics& graphics)
{
  if (qg_context* ctx = graphics.GetContext())
    FillBox(*ctx, mDrawRect, mRadius, mColor);
}

RoundedRect::RoundedRect(const RectF& rect, const ColorARGB& color, double radius)
    : IControl(rect), mColor(color), mRadius(radius)
{
}

RoundedRect::~RoundedRect() = default;

void RoundedRect::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  // With radius 0 the two outlines would coincide and leave no corners to paint.
  if (mRadius != 0.0)
  {
    // The rect minus the rounded rect: only the four corner areas, in the editor background.
    ctx->save();
    SetSource(*ctx, kEditorBackground);
    // Both outlines go into one path, and this rule leaves the area enclosed by both unfilled.
    ctx->set_fill_rule(1);
    ctx->new_path();
    ctx->rectangle(mDrawRect.left, mDrawRect.top, mDrawRect.W(), mDrawRect.H());
    RoundedPath(*ctx, mDrawRect, mRadius, mRadius, mRadius, mRadius);
    ctx->fill();
    // Brings back the previous fill rule before the panel itself is filled.
    ctx->restore();
  }
  FillBox(*ctx, mDrawRect, mRadius, mColor);
}

FocusRect::FocusRect(IPlugBase* plug, const RectF& rect, const ColorARGB& color, double radius)
    : IControl(rect), mColor(color), mRadius(radius)
{
  if (plug != nullptr)
    SetPlug(plug);
}

FocusRect::~FocusRect() = default;

int FocusRect::RowOf(double value)
{
  // An automated or stored value outside 0 to 5 highlights nothing rather than a row below the
  // panel.
  const int row = static_cast<int>(value) - 1;
  return row >= 0 && row < kRows ? row : -1;
}

void FocusRect::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  const IParam* focus = GetPlug() != nullptr ? GetPlug()->GetParam(kFocusParam) : nullptr;
  if (ctx == nullptr || focus == nullptr)
    return;
  const int row = RowOf(focus->Value());
  if (row < 0)
    return;
  const float rowHeight = mDrawRect.H() / kRows;
  // A panel 200 high has rows of 40, so row 2 covers 80 to 120 below the top.
  const RectF r(mDrawRect.left, mDrawRect.top + row * rowHeight, mDrawRect.right, mDrawRect.top + (row + 1) * rowHeight);
  // Only the outer corners are rounded, the top pair on the first row and the bottom pair on the
  // last, so the highlight follows a rounded panel and the middle rows stay square.
  const double top = row == 0 ? mRadius : 0.0;
  const double bottom = row == kRows - 1 ? mRadius : 0.0;
  SetSource(*ctx, mColor);
  ctx->new_path();
  RoundedPath(*ctx, r, top, top, bottom, bottom);
  ctx->fill();
}

Separator::Separator(IPlugBase* plug, const RectF& rect) : IControl(rect)
{
  if (plug != nullptr)
    SetPlug(plug);
}

void Separator::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  SetSource(*ctx, ColorARGB(38, 250, 250, 250));
  ctx->set_line_width(2.0);
  ctx->set_miter_limit(10.0);
  ctx->new_path();
  // A stroke is centred on its path, so a width of 2 drawn one unit down covers exactly the first
  // two units of the rect.
  ctx->move_to(mDrawRect.left, mDrawRect.top + 1);
  ctx->line_to(mDrawRect.right, mDrawRect.top + 1);
  ctx->stroke();
}

GroupBackground::GroupBackground(IPlugBase* plug, const RectF& rect) : IControl(rect)
{
  if (plug != nullptr)
    SetPlug(plug);
}

void GroupBackground::Draw(IGraphics& graphics)
{
  qg_context* ctx = graphics.GetContext();
  if (ctx == nullptr)
    return;
  FillBox(*ctx, mDrawRect, 5.0, ColorARGB(38, 20, 20, 20));
  SetSource(*ctx, ColorARGB(38, 250, 250, 250));
  ctx->set_line_width(1.0);
  ctx->new_path();
  // Inset by one unit, the 1-unit stroke lies between 0.5 and 1.5 units inside the edge, so the
  // outline stays on the filled panel.
  const RectF inner(mDrawRect.left + 1, mDrawRect.top + 1, mDrawRect.right - 1, mDrawRect.bottom - 1);
  RoundedPath(*ctx, inner, 5, 5, 5, 5);
  ctx->stroke();
}
