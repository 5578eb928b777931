#pragma once
// Forward declarations of the Prd framework.

class ZELIPrdObject;
class ZELIAlias;
class ZELPrdProduct;
class ZELPrdAlias;
