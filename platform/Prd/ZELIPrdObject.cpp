/*
 * Defines the product interface's IID, derived from the string during constant initialization.
 */
#include "Prd/ZELIPrdObject.h"

constinit const IID IID_ZELIPrdObject = GUID::FromName("ZELIPrdObject");

ZEL_DEFINE_CLASS(ZELIPrdObject, ZELBaseUnknown, "ZELProductStructure")
