/*
 * Defines the alias interface's IID, computed from its name before dynamic initializers run.
 */
#include "Prd/ZELIAlias.h"

constinit const IID IID_ZELIAlias = GUID::FromName("ZELIAlias");

ZEL_DEFINE_CLASS(ZELIAlias, ZELBaseUnknown, "ZELProductStructure")
