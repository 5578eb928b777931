#pragma once
// Forward declarations of the Vid framework (the widget toolkit).

struct ZELVidColor;
class ZELVidRGB;
struct ZELVidRectangle;
class ZELVidLayGridConstraints;
class ZELVidWidget;
class ZELVidModelWidget;
class ZELVidContainer;
class ZELVidLayCollection;
class ZELVidLayGrid;
class ZELVidCtl;
class ZELVidCtlRect;
class ZELVidCtlButton;
class ZELVidCtlPushButton;
class ZELVidGP;
class ZELVidGPTexturedWidget;
class ZELVidGPSquare;
class ZELVidPointer;
