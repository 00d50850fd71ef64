#pragma once
// GDI+ as the engine calls it: the flat API's functions under their own names (extern "C"), with
// GDI+'s types, constants and status numbers. Drawing is done by Qt (QPainter on premultiplied
// images); see README.md for what is kept and what is left out.
//
// Handles are pointers to objects of this layer. Every function answers InvalidParameter for a null
// handle or output pointer and GdiplusNotInitialized before GdiplusStartup (the functions that
// delete or dispose free their object in any case).

#include "base/WinTypes.h"
#include "com/Guid.h"
#include "com/Stream.h"
#include "gdi/Gdi.h"

namespace Gdiplus {

enum Status {
  Ok = 0,
  GenericError = 1,
  InvalidParameter = 2,
  OutOfMemory = 3,
  ObjectBusy = 4,
  InsufficientBuffer = 5,
  NotImplemented = 6,
  Win32Error = 7,
  WrongState = 8,
  Aborted = 9,
  FileNotFound = 10,
  ValueOverflow = 11,
  AccessDenied = 12,
  UnknownImageFormat = 13,
  FontFamilyNotFound = 14,
  FontStyleNotFound = 15,
  NotTrueTypeFont = 16,
  UnsupportedGdiplusVersion = 17,
  GdiplusNotInitialized = 18,
  PropertyNotFound = 19,
  PropertyNotSupported = 20,
};

using REAL = float;
using ARGB = DWORD;
using PixelFormat = INT;
using GraphicsState = UINT;
using PROPID = ULONG;

enum Unit {
  UnitWorld = 0,
  UnitDisplay = 1,
  UnitPixel = 2,
  UnitPoint = 3,
  UnitInch = 4,
  UnitDocument = 5,
  UnitMillimeter = 6,
};

enum CombineMode {
  CombineModeReplace = 0,
  CombineModeIntersect = 1,
  CombineModeUnion = 2,
  CombineModeXor = 3,
  CombineModeExclude = 4,
  CombineModeComplement = 5,
};

enum CompositingMode {
  CompositingModeSourceOver = 0,
  CompositingModeSourceCopy = 1,
};

enum CompositingQuality {
  CompositingQualityInvalid = -1,
  CompositingQualityDefault = 0,
  CompositingQualityHighSpeed = 1,
  CompositingQualityHighQuality = 2,
  CompositingQualityGammaCorrected = 3,
  CompositingQualityAssumeLinear = 4,
};

enum InterpolationMode {
  InterpolationModeInvalid = -1,
  InterpolationModeDefault = 0,
  InterpolationModeLowQuality = 1,
  InterpolationModeHighQuality = 2,
  InterpolationModeBilinear = 3,
  InterpolationModeBicubic = 4,
  InterpolationModeNearestNeighbor = 5,
  InterpolationModeHighQualityBilinear = 6,
  InterpolationModeHighQualityBicubic = 7,
};

enum TextRenderingHint {
  TextRenderingHintSystemDefault = 0,
  TextRenderingHintSingleBitPerPixelGridFit = 1,
  TextRenderingHintSingleBitPerPixel = 2,
  TextRenderingHintAntiAliasGridFit = 3,
  TextRenderingHintAntiAlias = 4,
  TextRenderingHintClearTypeGridFit = 5,
};

enum FontStyle {
  FontStyleRegular = 0,
  FontStyleBold = 1,
  FontStyleItalic = 2,
  FontStyleBoldItalic = 3,
  FontStyleUnderline = 4,
  FontStyleStrikeout = 8,
};

enum StringFormatFlags {
  StringFormatFlagsDirectionRightToLeft = 0x0001,
  StringFormatFlagsDirectionVertical = 0x0002,
  StringFormatFlagsNoFitBlackBox = 0x0004,
  StringFormatFlagsDisplayFormatControl = 0x0020,
  StringFormatFlagsNoFontFallback = 0x0400,
  StringFormatFlagsMeasureTrailingSpaces = 0x0800,
  StringFormatFlagsNoWrap = 0x1000,
  StringFormatFlagsLineLimit = 0x2000,
  StringFormatFlagsNoClip = 0x4000,
};

enum ColorAdjustType {
  ColorAdjustTypeDefault = 0,
  ColorAdjustTypeBitmap = 1,
  ColorAdjustTypeBrush = 2,
  ColorAdjustTypePen = 3,
  ColorAdjustTypeText = 4,
  ColorAdjustTypeCount = 5,
  ColorAdjustTypeAny = 6,
};

enum ColorMatrixFlags {
  ColorMatrixFlagsDefault = 0,
  ColorMatrixFlagsSkipGrays = 1,
  ColorMatrixFlagsAltGray = 2,
};

enum DebugEventLevel {
  DebugEventLevelFatal = 0,
  DebugEventLevelWarning = 1,
};

constexpr PixelFormat PixelFormat32bppARGB = 0x0026200A;
constexpr PixelFormat PixelFormat32bppPARGB = 0x000E200B;

// A colour passes row vector (r, g, b, a, 1), each in 0..1, times the matrix.
struct ColorMatrix {
  REAL m[5][5];
};

struct RectF {
  REAL X;
  REAL Y;
  REAL Width;
  REAL Height;
};

// Tag 0x5100: one LONG per frame, in hundredths of a second.
constexpr PROPID PropertyTagFrameDelay = 0x5100;
constexpr WORD PropertyTagTypeLong = 4;

struct PropertyItem {
  PROPID id;
  ULONG length;  // bytes at value
  WORD type;
  void* value;
};

using DebugEventProc = void (*)(DebugEventLevel level, char* message);
using DrawImageAbort = BOOL (*)(void* data);

struct GdiplusStartupInput {
  UINT GdiplusVersion;
  DebugEventProc DebugEventCallback;
  BOOL SuppressBackgroundThread;
  BOOL SuppressExternalCodecs;
};

using NotificationHookProc = Status (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);

struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook;
  NotificationUnhookProc NotificationUnhook;
};

}  // namespace Gdiplus

using GpStatus = Gdiplus::Status;
using GpUnit = Gdiplus::Unit;
using GpRectF = Gdiplus::RectF;

// Frame dimensions: animated images (GIF) have the time dimension, all others one page.
extern "C" const GUID FrameDimensionTime;
extern "C" const GUID FrameDimensionPage;

// Handles. Images and brushes form GDI+'s small hierarchies; the rest are opaque.
class GpImage {
 public:
  virtual ~GpImage() = default;

 protected:
  GpImage() = default;
};
class GpBitmap : public GpImage {
 protected:
  GpBitmap() = default;
};
class GpBrush {
 public:
  virtual ~GpBrush() = default;

 protected:
  GpBrush() = default;
};
class GpSolidFill : public GpBrush {
 protected:
  GpSolidFill() = default;
};
class GpGraphics;
class GpPen;
class GpFont;
class GpFontFamily;
class GpFontCollection;
class GpStringFormat;
class GpMatrix;
class GpRegion;
class GpImageAttributes;

extern "C" {

// Start-up and shut-down. Start-up makes the process's Qt application when there is none (Qt
// draws nothing without one) and fails with GenericError when it cannot be had on this thread.
// Version 1 only. Start-ups nest; the last shut-down makes the other functions refuse again.
GpStatus GdiplusStartup(ULONG_PTR* token, const Gdiplus::GdiplusStartupInput* input, Gdiplus::GdiplusStartupOutput* output);
void GdiplusShutdown(ULONG_PTR token);

// Graphics. One made from a DC draws into the bitmap selected into it then (or onto its window's
// surface, which hears of the change when the Graphics is deleted); one made from an image draws
// into its active frame.
GpStatus GdipCreateFromHDC(HDC dc, GpGraphics** graphics);
GpStatus GdipGetImageGraphicsContext(GpImage* image, GpGraphics** graphics);
GpStatus GdipDeleteGraphics(GpGraphics* graphics);
GpStatus GdipGraphicsClear(GpGraphics* graphics, Gdiplus::ARGB color);
GpStatus GdipSaveGraphics(GpGraphics* graphics, Gdiplus::GraphicsState* state);
// Returns to the state and drops every state saved after it; an unknown state changes nothing.
GpStatus GdipRestoreGraphics(GpGraphics* graphics, Gdiplus::GraphicsState state);
GpStatus GdipSetWorldTransform(GpGraphics* graphics, GpMatrix* matrix);
GpStatus GdipSetClipRect(GpGraphics* graphics, Gdiplus::REAL x, Gdiplus::REAL y, Gdiplus::REAL width,
                         Gdiplus::REAL height, Gdiplus::CombineMode mode);
GpStatus GdipSetClipRegion(GpGraphics* graphics, GpRegion* region, Gdiplus::CombineMode mode);
GpStatus GdipSetCompositingMode(GpGraphics* graphics, Gdiplus::CompositingMode mode);
GpStatus GdipGetCompositingMode(GpGraphics* graphics, Gdiplus::CompositingMode* mode);
GpStatus GdipSetCompositingQuality(GpGraphics* graphics, Gdiplus::CompositingQuality quality);
GpStatus GdipSetInterpolationMode(GpGraphics* graphics, Gdiplus::InterpolationMode mode);
GpStatus GdipSetTextRenderingHint(GpGraphics* graphics, Gdiplus::TextRenderingHint hint);

GpStatus GdipFillRectangle(GpGraphics* graphics, GpBrush* brush, Gdiplus::REAL x, Gdiplus::REAL y,
                           Gdiplus::REAL width, Gdiplus::REAL height);
GpStatus GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, Gdiplus::REAL x, Gdiplus::REAL y,
                           Gdiplus::REAL width, Gdiplus::REAL height);
GpStatus GdipDrawLine(GpGraphics* graphics, GpPen* pen, Gdiplus::REAL x1, Gdiplus::REAL y1, Gdiplus::REAL x2,
                      Gdiplus::REAL y2);
GpStatus GdipDrawImageRect(GpGraphics* graphics, GpImage* image, Gdiplus::REAL x, Gdiplus::REAL y,
                           Gdiplus::REAL width, Gdiplus::REAL height);
// The source rectangle in pixels (UnitPixel only); the attributes may be null.
GpStatus GdipDrawImageRectRect(GpGraphics* graphics, GpImage* image, Gdiplus::REAL x, Gdiplus::REAL y,
                               Gdiplus::REAL width, Gdiplus::REAL height, Gdiplus::REAL sourceX,
                               Gdiplus::REAL sourceY, Gdiplus::REAL sourceWidth, Gdiplus::REAL sourceHeight,
                               GpUnit sourceUnit, const GpImageAttributes* attributes, Gdiplus::DrawImageAbort abort,
                               void* abortData);

// Text. A layout rectangle of width or height 0 is unlimited that way.
GpStatus GdipDrawString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                        const GpRectF* layout, const GpStringFormat* format, const GpBrush* brush);
GpStatus GdipMeasureString(GpGraphics* graphics, const WCHAR* text, INT length, const GpFont* font,
                           const GpRectF* layout, const GpStringFormat* format, GpRectF* boundingBox,
                           INT* codepointsFitted, INT* linesFilled);

// Font families by name (installed fonts only: the collection must be null). Windows' Chinese
// families are served by WenQuanYi Micro Hei; any other missing family is FontFamilyNotFound.
GpStatus GdipCreateFontFamilyFromName(const WCHAR* name, GpFontCollection* collection, GpFontFamily** family);
GpStatus GdipDeleteFontFamily(GpFontFamily* family);
GpStatus GdipCreateFont(const GpFontFamily* family, Gdiplus::REAL emSize, INT style, INT unit, GpFont** font);
GpStatus GdipDeleteFont(GpFont* font);
// The generic default format is one shared object: deleting it does nothing.
GpStatus GdipStringFormatGetGenericDefault(GpStringFormat** format);
GpStatus GdipCloneStringFormat(const GpStringFormat* format, GpStringFormat** clone);
GpStatus GdipGetStringFormatFlags(const GpStringFormat* format, INT* flags);
GpStatus GdipSetStringFormatFlags(GpStringFormat* format, INT flags);
GpStatus GdipDeleteStringFormat(GpStringFormat* format);

// Brushes, pens, matrices, regions, image attributes.
GpStatus GdipCreateSolidFill(Gdiplus::ARGB color, GpSolidFill** brush);
GpStatus GdipDeleteBrush(GpBrush* brush);
GpStatus GdipCreatePen1(Gdiplus::ARGB color, Gdiplus::REAL width, GpUnit unit, GpPen** pen);
GpStatus GdipDeletePen(GpPen* pen);
GpStatus GdipCreateMatrix2(Gdiplus::REAL m11, Gdiplus::REAL m12, Gdiplus::REAL m21, Gdiplus::REAL m22,
                           Gdiplus::REAL dx, Gdiplus::REAL dy, GpMatrix** matrix);
GpStatus GdipDeleteMatrix(GpMatrix* matrix);
GpStatus GdipCreateRegionHrgn(HRGN region, GpRegion** gpRegion);
GpStatus GdipCloneRegion(GpRegion* region, GpRegion** clone);
GpStatus GdipDeleteRegion(GpRegion* region);
GpStatus GdipCreateImageAttributes(GpImageAttributes** attributes);
GpStatus GdipSetImageAttributesColorMatrix(GpImageAttributes* attributes, Gdiplus::ColorAdjustType type, BOOL enable,
                                           const Gdiplus::ColorMatrix* colorMatrix, const Gdiplus::ColorMatrix* grayMatrix,
                                           Gdiplus::ColorMatrixFlags flags);
GpStatus GdipDisposeImageAttributes(GpImageAttributes* attributes);

// Images: PNG, GIF, JPEG and BMP, decoded whole at creation (every frame of a GIF), at most 16384
// pixels a side (else InvalidParameter) and 256 MiB of pixels (else OutOfMemory); data that cannot
// be read is InvalidParameter. The stream is read from its current position to its end and not kept.
GpStatus GdipCreateBitmapFromFile(const WCHAR* path, GpBitmap** bitmap);
GpStatus GdipCreateBitmapFromStream(IStream* stream, GpBitmap** bitmap);
// 32bppARGB or 32bppPARGB; without scan0 the pixels start transparent black, with it (PARGB only)
// the bitmap draws on the caller's memory, which must outlive it.
GpStatus GdipCreateBitmapFromScan0(INT width, INT height, INT stride, Gdiplus::PixelFormat format, BYTE* scan0,
                                   GpBitmap** bitmap);
GpStatus GdipGetImageWidth(GpImage* image, UINT* width);
GpStatus GdipGetImageHeight(GpImage* image, UINT* height);
GpStatus GdipImageGetFrameDimensionsCount(GpImage* image, UINT* count);
GpStatus GdipImageGetFrameDimensionsList(GpImage* image, GUID* dimensions, UINT count);
GpStatus GdipImageGetFrameCount(GpImage* image, const GUID* dimension, UINT* count);
GpStatus GdipImageSelectActiveFrame(GpImage* image, const GUID* dimension, UINT frame);
// Only tag 0x5100 (GIFs): PropertyNotFound for any other.
GpStatus GdipGetPropertyItemSize(GpImage* image, Gdiplus::PROPID id, UINT* size);
GpStatus GdipGetPropertyItem(GpImage* image, Gdiplus::PROPID id, UINT size, Gdiplus::PropertyItem* buffer);
GpStatus GdipDisposeImage(GpImage* image);

}  // extern "C"
